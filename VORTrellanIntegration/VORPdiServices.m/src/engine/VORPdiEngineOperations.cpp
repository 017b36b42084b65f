/*
 * Plain functions that forward each operation to the current engine, so callers need not handle
 * the manager or the engine's interface. The engine is looked up again on every call and never
 * stored, so a change of engine takes effect with the next operation. Without an engine, the
 * operations that return an HRESULT give E_FAIL.
 */
#include "VORPdiEngineOperations.h"

HRESULT VORPdiEngineSave(VORIDBItemInt_var& item, VORIProgressTaskUI* progress) {
  VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine();
  // E_FAIL can come from the engine as well as from its absence; a caller that must tell them
  // apart has to ask VORPdiGetCurrentEngine itself.
  return engine ? engine->Save(item, progress) : E_FAIL;
}

HRESULT VORPdiEngineCheckIn(VORIDBItemInt_var& item, VORIProgressTaskUI* progress) {
  VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine();
  return engine ? engine->CheckIn(item, progress) : E_FAIL;
}

HRESULT VORPdiEngineRelease(VORIDBItemInt_var& item, VORIProgressTaskUI* progress) {
  VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine();
  return engine ? engine->Release(item, progress) : E_FAIL;
}

HRESULT VORPdiEngineCheckOut(VORIDBItemInt_var& item) {
  VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine();
  return engine ? engine->CheckOut(item) : E_FAIL;
}

HRESULT VORPdiEngineCheckOutPropagated(VORIDBItemInt_var& item) {
  VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine();
  return engine ? engine->CheckOutPropagated(item) : E_FAIL;
}

HRESULT VORPdiEngineNewRelease(VORIDBItemInt_var& item) {
  VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine();
  return engine ? engine->NewRelease(item) : E_FAIL;
}

HRESULT VORPdiEngineNewReleasePropagated(VORIDBItemInt_var& item) {
  VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine();
  return engine ? engine->NewReleasePropagated(item) : E_FAIL;
}

HRESULT VORPdiEngineUndoCheckOut(VORIDBItemInt_var& item) {
  VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine();
  return engine ? engine->UndoCheckOut(item) : E_FAIL;
}

HRESULT VORPdiEngineReplaceSelRev(VORIDBItemInt_var& item, const VORUnicodeString& revision) {
  VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine();
  return engine ? engine->ReplaceSelRev(item, revision) : E_FAIL;
}

void VORPdiGetCurrentItem(VORIDBItemInt_var& item) {
  // Without an engine item is not even cleared, so a handle that held something before the call
  // still holds it afterwards. Pass an empty one to recognise that case.
  if (VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine()) engine->GetCurrentItem(item);
}

void VORPdiGetCurrentItems(VORListValVORBaseUnknown_var& items) {
  if (VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine()) engine->GetCurrentItems(items);
}

void VORPdiGetCurrentDocAsItem(VORIDBItemInt_var& item) {
  if (VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine()) engine->GetCurrentDocAsItem(item);
}

void VORPdiGetCurrentDocsAsItems(VORListPtrVORDocument& documents) {
  // The caller's list keeps its contents when there is no engine.
  if (VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine())
    engine->GetCurrentDocsAsItems(documents);
}

int VORPdiUseUI() {
  VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine();
  // 0 is also the answer when no engine is set.
  return engine ? engine->UseUI() : 0;
}

HRESULT VORPdiSetUI(int flag) {
  VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine();
  // The flag goes straight to the engine and is not remembered here, so an engine must be current
  // before this is called.
  return engine ? engine->SetUI(flag) : E_FAIL;
}

HRESULT VORPdiEngineRefreshInfo() {
  VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine();
  return engine ? engine->RefreshInfo() : E_FAIL;
}
