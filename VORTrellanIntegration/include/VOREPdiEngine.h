// The automation face of the engine objects: an extension of "LUMEngine" and
// "NYXEngine" that converts automation arguments and forwards each call to the
// same object's VORIPdiEngineInt. Every call runs between the automation
// layer's ExitBeforeCall and ExitAfterCall hooks.
#pragma once

#include "VORBaseObject.h"
#include "VORExport.h"
#include "VORIAPdiEngine.h"

class VOR_EXPORT VOREPdiEngine : public VORBaseObject,
                                 public VORIAPdiEngine,
                                 public VORIVBExtension {
public:
  explicit VOREPdiEngine(VORBaseUnknown* engine);
  ~VOREPdiEngine() override;

  const char* IsA() const override { return "VOREPdiEngine"; }

  HRESULT Reserved() override;
  HRESULT get_UseUI(unsigned char& useUI) override;
  HRESULT put_UseUI(unsigned char useUI) override;
  HRESULT Initialize(const VORBSTR first, const VORBSTR second) override;
  HRESULT Terminate() override;
  HRESULT get_IsInitialized(unsigned char& initialized) override;
  HRESULT GetItemFromPath(const VORBSTR path, VORIAPdiDBItem*& item) override;
  HRESULT GetItemFromObject(VORBaseUnknown* object, VORIAPdiDBItem*& item) override;
  HRESULT GetItemStatus(VORIAPdiDBItem* item, long& status) override;
  HRESULT SetItemOption(VORIAPdiDBItem* item, long option) override;
  HRESULT SaveItem(VORIAPdiDBItem* item) override;
  HRESULT CheckInItem(VORIAPdiDBItem* item) override;
  HRESULT ReleaseItem(VORIAPdiDBItem* item) override;
  HRESULT CheckOutItem(VORIAPdiDBItem* item) override;
  HRESULT NewReleaseItem(VORIAPdiDBItem* item) override;
  HRESULT UndoCheckOutItem(VORIAPdiDBItem* item) override;
  HRESULT GetSelectedItem(unsigned int index, unsigned short kind, VORIAPdiDBItem*& item) override;
  HRESULT GetWorkspaceItem(unsigned int index, unsigned short kind, VORIAPdiDBItem*& item) override;
  HRESULT CheckOutPropagatedItem(VORIAPdiDBItem* item) override;
  HRESULT NewReleasePropagatedItem(VORIAPdiDBItem* item) override;
  HRESULT RefreshInfo() override;
  HRESULT GetItemPDMInfo(VORIAPdiDBItem* item, VORBSTR& info) override;

  HRESULT GetAutomationObject(VORIAPdiEngine*& engine) override;

protected:
  VOR_QUERY_OWN(VORBaseObject, VORIAPdiEngine, VORIVBExtension)

private:
  // Runs an operation between the exit hooks; E_FAIL without engine.
  template <class Call> HRESULT Forward(const char* operation, Call&& call);
};
