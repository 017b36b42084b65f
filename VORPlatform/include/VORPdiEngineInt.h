// The PDM side's engine interface and the stand-in engines.
//
// An engine is a host object (VORObject) whose late type is the engine's name,
// "LUMEngine" or "NYXEngine". The PDM side answers VORIPdiEngineInt on it
// through an extension. The stand-in engines record every call with its
// arguments (VORPdiEngineRecorder) and answer what the test or tool configured
// beforehand; without configuration they answer 0 and leave out arguments
// alone, and UseUI answers the last SetUI flag (1 at start).
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORIDBItemInt.h"
#include "VORList.h"
#include "VORProgressTaskUI.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <string>
#include <vector>

// A host object known only by its late type.
class VOR_EXPORT VORObject : public VORBaseUnknown {
public:
  explicit VORObject(const char* lateType);
  ~VORObject() override;
  const char* IsA() const override { return _lateType.c_str(); }
  // Number of objects of that late type alive.
  static int LiveCount(const char* lateType);

private:
  std::string _lateType;
};

// Operations in slot order (positions 1 to 26 after the VORBaseUnknown slots).
class VOR_EXPORT VORIPdiEngineInt : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIPdiEngineInt)
  // The PDM operation Release below must not hide the reference count's.
  using VORBaseUnknown::Release;

  // 1-3: the automation engine's start, stop and state.
  virtual HRESULT Initialize(const VORUnicodeString& first, const VORUnicodeString& second) = 0;
  virtual HRESULT Terminate() = 0;
  virtual int IsInitialized() = 0;
  // 4-6
  virtual HRESULT Save(VORIDBItemInt_var& item, VORIProgressTaskUI* progress) = 0;
  virtual HRESULT CheckIn(VORIDBItemInt_var& item, VORIProgressTaskUI* progress) = 0;
  virtual HRESULT Release(VORIDBItemInt_var& item, VORIProgressTaskUI* progress) = 0;
  // 7-11
  virtual HRESULT CheckOut(VORIDBItemInt_var& item) = 0;
  virtual HRESULT CheckOutPropagated(VORIDBItemInt_var& item) = 0;
  virtual HRESULT NewRelease(VORIDBItemInt_var& item) = 0;
  virtual HRESULT NewReleasePropagated(VORIDBItemInt_var& item) = 0;
  virtual HRESULT UndoCheckOut(VORIDBItemInt_var& item) = 0;
  // 12
  virtual HRESULT ReplaceSelRev(VORIDBItemInt_var& item, const VORUnicodeString& revision) = 0;
  // 13, 14
  virtual HRESULT GetPdiDBItemIntFromVORUnicodeString(const VORUnicodeString& key,
                                                      VORIDBItemInt_var& item) = 0;
  virtual HRESULT GetPdiDBItemIntFromVORBaseUnknown(const VORBaseUnknown_var& object,
                                                    VORIDBItemInt_var& item) = 0;
  // 15-18
  virtual HRESULT GetCurrentItem(VORIDBItemInt_var& item) = 0;
  virtual HRESULT GetCurrentItems(VORListValVORBaseUnknown_var& items) = 0;
  virtual HRESULT GetCurrentDocAsItem(VORIDBItemInt_var& item) = 0;
  virtual HRESULT GetCurrentDocsAsItems(VORListPtrVORDocument& documents) = 0;
  // 19-22: item queries of the automation engine.
  virtual HRESULT GetItemStatus(VORIDBItemInt_var& item, int& status) = 0;
  virtual HRESULT SetItemOption(VORIDBItemInt_var& item, int option) = 0;
  virtual HRESULT GetItemFromSelection(unsigned int index, unsigned short kind,
                                       VORIDBItemInt_var& item) = 0;
  virtual HRESULT GetItemFromWorkspace(unsigned int index, unsigned short kind,
                                       VORIDBItemInt_var& item) = 0;
  // 23, 24
  virtual int UseUI() = 0;
  virtual HRESULT SetUI(int flag) = 0;
  // 25
  virtual HRESULT RefreshInfo() = 0;
  // 26
  virtual HRESULT GetItemPDMInfo(VORIDBItemInt_var& item, VORUnicodeString& info) = 0;
};

using VORIPdiEngineInt_var = VORVar<VORIPdiEngineInt>;

// One call received by a stand-in engine.
struct VOR_EXPORT VORPdiEngineCall {
  VORString engine;    // the engine's late type
  VORString operation; // "CheckIn", "UseUI", ...
  int position = 0;    // slot of the operation
  // The object the item argument designated on entry (null for a null handle
  // or none). Not referenced: compare it, do not use it.
  const VORBaseUnknown* item = nullptr;
  // Addresses of the reference arguments as received (item, out argument).
  const void* itemAddress = nullptr;
  const void* outAddress = nullptr;
  VORIProgressTaskUI* progress = nullptr;
  const VORBaseUnknown* object = nullptr; // GetPdiDBItemIntFromVORBaseUnknown, not referenced
  VORUnicodeString text1;                 // string arguments in order
  VORUnicodeString text2;
  long long number1 = 0; // integer arguments in order
  long long number2 = 0;
};

// The calls and the configured answers of the stand-in engines. Everything is
// reset at platform unload, before the session closes. Configured items are
// held by reference until then: a test that configures items of the library
// calls Reset before the library unloads.
class VOR_EXPORT VORPdiEngineRecorder {
public:
  static const std::vector<VORPdiEngineCall>& Calls();
  static void ClearCalls();
  // Calls of one operation (any engine), oldest first.
  static std::vector<VORPdiEngineCall> CallsOf(const char* operation);

  // The result code of an operation; engine null or empty for every engine.
  // UseUI and IsInitialized answer integers: use SetUseUI / SetInitialized.
  static void SetResult(const char* operation, HRESULT result, const char* engine = nullptr);
  // Fixes UseUI's answer (otherwise it answers the last SetUI flag).
  static void SetUseUI(int value);
  static void SetInitialized(int value);

  // Out values the engines hand back (only when configured).
  static void SetCurrentItem(const VORIDBItemInt_var& item);
  static void SetCurrentItems(const VORListValVORBaseUnknown_var& items);
  static void SetCurrentDocAsItem(const VORIDBItemInt_var& item);
  static void SetCurrentDocsAsItems(const VORListPtrVORDocument& documents);
  // The item answered for a key (13), for an object (14), for a selection or
  // workspace index (21, 22).
  static void SetItemForKey(const VORUnicodeString& key, const VORIDBItemInt_var& item);
  static void SetItemForObject(const VORBaseUnknown_var& object, const VORIDBItemInt_var& item);
  static void SetItemForIndex(unsigned int index, const VORIDBItemInt_var& item);
  static void SetItemStatus(int status);
  static void SetItemPDMInfo(const VORUnicodeString& info);

  // Back to the start state (no calls, nothing configured).
  static void Reset();

  // A real engine takes the place of the stand-in for engine objects of a
  // late type created from now on (Withdraw), or gives it back (Restore).
  // Everything is given back at platform unload.
  static void Withdraw(const char* lateType);
  static void Restore(const char* lateType);
};
