// The automation face of a PDM engine, as scripts see it. The engine objects
// ("LUMEngine", "NYXEngine") answer it through the library's VOREPdiEngine
// extension, which converts the automation arguments and forwards each call
// to the same object's VORIPdiEngineInt (the engine slot is named with each
// operation).
//
// Conversions: an item handed in is asked for VORIDBItemInt (a null or
// foreign object goes on as a null item); an item handed out is the engine's
// item asked for VORIAPdiDBItem, and the call fails (E_FAIL, null out) when
// the engine fails, gives no item or an item without automation face;
// strings come in and go out as automation strings; a boolean out is 1 when
// the engine's integer is non-zero. Every operation from get_UseUI on answers
// E_FAIL, out arguments untouched, when the object has no engine behind it.
#pragma once

#include "VORBaseObject.h"
#include "VORExport.h"
#include "VORIAPdiDBItem.h"

class VOR_EXPORT VORIAPdiEngine : public virtual VORIABase {
public:
  VOR_DECLARE_IID(VORIAPdiEngine)

  // 6: reserved, always E_NOTIMPL.
  virtual HRESULT Reserved() = 0;
  // 7 (UseUI): 0.
  virtual HRESULT get_UseUI(unsigned char& useUI) = 0;
  // 8 (SetUI with 1 or 0): always 0, whatever the engine answers.
  virtual HRESULT put_UseUI(unsigned char useUI) = 0;
  // 9: makes this engine the session's current one, then its Initialize (1).
  virtual HRESULT Initialize(const VORBSTR first, const VORBSTR second) = 0;
  // 10 (Terminate, 2), 11 (IsInitialized, 3).
  virtual HRESULT Terminate() = 0;
  virtual HRESULT get_IsInitialized(unsigned char& initialized) = 0;
  // 12 (GetPdiDBItemIntFromVORUnicodeString, 13), 13 (...FromVORBaseUnknown, 14).
  virtual HRESULT GetItemFromPath(const VORBSTR path, VORIAPdiDBItem*& item) = 0;
  virtual HRESULT GetItemFromObject(VORBaseUnknown* object, VORIAPdiDBItem*& item) = 0;
  // 14 (GetItemStatus, 19): the engine's result and integer.
  virtual HRESULT GetItemStatus(VORIAPdiDBItem* item, long& status) = 0;
  // 15 (SetItemOption, 20): the option goes on unchanged.
  virtual HRESULT SetItemOption(VORIAPdiDBItem* item, long option) = 0;
  // 16-21: Save (4), CheckIn (5), Release (6) without progress task,
  // CheckOut (7), NewRelease (9), UndoCheckOut (11); the engine's result.
  virtual HRESULT SaveItem(VORIAPdiDBItem* item) = 0;
  virtual HRESULT CheckInItem(VORIAPdiDBItem* item) = 0;
  virtual HRESULT ReleaseItem(VORIAPdiDBItem* item) = 0;
  virtual HRESULT CheckOutItem(VORIAPdiDBItem* item) = 0;
  virtual HRESULT NewReleaseItem(VORIAPdiDBItem* item) = 0;
  virtual HRESULT UndoCheckOutItem(VORIAPdiDBItem* item) = 0;
  // 22 (GetItemFromSelection, 21), 23 (GetItemFromWorkspace, 22).
  virtual HRESULT GetSelectedItem(unsigned int index, unsigned short kind,
                                  VORIAPdiDBItem*& item) = 0;
  virtual HRESULT GetWorkspaceItem(unsigned int index, unsigned short kind,
                                   VORIAPdiDBItem*& item) = 0;
  // 24 (CheckOutPropagated, 8), 25 (NewReleasePropagated, 10), 26 (RefreshInfo, 25).
  virtual HRESULT CheckOutPropagatedItem(VORIAPdiDBItem* item) = 0;
  virtual HRESULT NewReleasePropagatedItem(VORIAPdiDBItem* item) = 0;
  virtual HRESULT RefreshInfo() = 0;
  // 27 (GetItemPDMInfo, 26): 0 and the text when the engine succeeds with a
  // non-empty one, else E_FAIL and null.
  virtual HRESULT GetItemPDMInfo(VORIAPdiDBItem* item, VORBSTR& info) = 0;
};

using VORIAPdiEngine_var = VORVar<VORIAPdiEngine>;

// The scripting extension of an engine: hands out the engine's automation
// interface. E_NOTIMPL when the engine's object has none.
class VOR_EXPORT VORIVBExtension : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIVBExtension)
  virtual HRESULT GetAutomationObject(VORIAPdiEngine*& engine) = 0;
};

using VORIVBExtension_var = VORVar<VORIVBExtension>;
