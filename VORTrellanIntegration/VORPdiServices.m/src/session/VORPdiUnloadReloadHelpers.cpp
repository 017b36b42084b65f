/*
 * Small services used by the unload/reload manager: tracing, critical messages, the dirty test,
 * and the registration and dispatch of document events. They keep no state between calls except
 * the map of meta objects in VORPdiRegisterEventClass.
 */
#include "session/VORPdiUnloadReloadHelpers.h"

#include "VORCallbackManager.h"
#include "VORDocument.h"
#include "VOREventSubscriber.h"
#include "VORNotification.h"
#include "VORPdiEnvVariableServices.h"
#include "VORPdiIsDirty.h"
#include "VORPdiReportWindowManager.h"
#include "VORPdiTraces.h"
#include "VORReporter.h"

#include <map>
#include <memory>
#include <string>

void VORPdiUnloadReloadTrace(const VORUnicodeString& text) {
  if (VORTrace* trace = GetTracePdiGR()) trace->TraPutLN(4, text);
}

void VORPdiShowCriticalMessage(VORListValVORUnicodeString& lines, const char* prefix) {
  VORString key(prefix);
  DisplayCriticalMessage(lines, key);
}

HRESULT VORPdiResetSessionReporter() {
  VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
  if (!reporter) return E_FAIL;
  return reporter->Reset();
}

bool VORPdiIsDirtyForReroute(VORDocument* document) {
  int dirty = 0;
  VOROmbDocDirtyStatus status = VOROmbDocNotModified;
  // The environment switch picks which of the two dirty tests runs. A failed test counts as not
  // dirty, whatever it wrote to dirty.
  HRESULT hr = VORPdiEnvVariableServices::RollBackDirtyStatusForReroute() != 0
                   ? VORPdiIsDirtyForSave(document, dirty, status)
                   : VORPdiIsDirty(document, dirty, status);
  return SUCCEEDED(hr) && dirty != 0;
}

void VORPdiRegisterEventClass(const char* name) {
  if (VORNotificationClasses::Find(name)) return;
  // Meta objects live as long as the process; one per event name.
  static std::map<std::string, std::unique_ptr<VORMetaObject>> metas;
  // The registry is given a raw pointer, so the map must go on owning the object. If the class is
  // no longer registered, an existing object is registered again instead of a second one being
  // made.
  auto& meta = metas[name];
  if (!meta) meta = std::make_unique<VORMetaObject>(name, VORNotification::MetaObject());
  VORNotificationClasses::Register(meta.get(), "VORTrellanIntegration");
}

HRESULT VORPdiDispatchDocumentEvent(VORDocument* document, const char* event,
                                    VORNotification* notification) {
  VORCallbackManager* manager = GetDefaultCallbackManager(document);
  if (!manager) return E_FAIL;
  manager->DispatchCallbacks(event, notification, document);
  // S_OK says that the event was dispatched, not that a callback handled it.
  return S_OK;
}
