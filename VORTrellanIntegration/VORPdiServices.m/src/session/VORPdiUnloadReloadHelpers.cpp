#include "session/VORPdiUnloadReloadHelpers.h"

#include "VORApplicationFrame.h"
#include "VORCallbackManager.h"
#include "VORDialogs.h"
#include "VORDocument.h"
#include "VOREventSubscriber.h"
#include "VORMsgCatalog.h"
#include "VORNotification.h"
#include "VORPdiEnvVariableServices.h"
#include "VORPdiTraces.h"
#include "VORReporter.h"

#include <map>
#include <memory>
#include <string>

namespace {

const char kCatalog[] = "VORTrellanIntegration";

VORUnicodeString JoinLines(const VORListValVORUnicodeString& lines) {
  if (lines.Size() == 0) return "\n";
  VORUnicodeString text;
  for (const VORUnicodeString& line : lines)
    text += line + "\n";
  return text;
}

} // namespace

void VORPdiUnloadReloadTrace(const VORUnicodeString& text) {
  if (VORTrace* trace = GetTracePdiGR()) trace->TraPutLN(4, text);
}

void VORPdiShowCriticalMessage(const VORListValVORUnicodeString& lines, const char* prefix) {
  VORApplicationFrame* frame = VORApplicationFrame::GetFrame();
  if (!frame) return;
  VORString key(prefix);
  VORUnicodeString title = VORMsgCatalog::BuildMessage(kCatalog, "CriticalError.Title", nullptr, 0,
                                                       "Critical abnormal situation");
  VORUnicodeString intro =
      VORMsgCatalog::BuildMessage(kCatalog, key + ".Intro.Text", nullptr, 0, "Warning!\n");
  VORUnicodeString closing = VORMsgCatalog::BuildMessage(
      kCatalog, key + ".Msg.Text", nullptr, 0,
      "The operation in progress has probably failed. You should cancel it if possible.\n You "
      "had better disconnect Trellan and exit BRASK!");
  auto* dialog = new VORDlgNotify(frame->GetMainWindow(), "Critical Error on Unload", 0x10100200);
  dialog->DisplayBlocked(intro + JoinLines(lines) + closing, title);
  dialog->RequestDelayedDestruction();
}

HRESULT VORPdiResetSessionReporter() {
  VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
  if (!reporter) return E_FAIL;
  return reporter->Reset();
}

bool VORPdiIsDirtyForReroute(VORDocument* document) {
  if (!document) return false;
  VOROmbDocDirtyStatus status = VOROmbDocNotModified;
  if (FAILED(VORGetDocumentDirtyStatus(*document, status))) return false;
  if (VORPdiEnvVariableServices::RollBackDirtyStatusForReroute() != 0)
    return status != VOROmbDocNotModified;
  return status == VOROmbDocModified;
}

void VORPdiRegisterEventClass(const char* name) {
  if (VORNotificationClasses::Find(name)) return;
  // Meta objects live as long as the process; one per event name.
  static std::map<std::string, std::unique_ptr<VORMetaObject>> metas;
  auto& meta = metas[name];
  if (!meta) meta = std::make_unique<VORMetaObject>(name, VORNotification::MetaObject());
  VORNotificationClasses::Register(meta.get(), "VORTrellanIntegration");
}

HRESULT VORPdiDispatchDocumentEvent(VORDocument* document, const char* event,
                                    VORNotification* notification) {
  VORCallbackManager* manager = GetDefaultCallbackManager(document);
  if (!manager) return E_FAIL;
  manager->DispatchCallbacks(event, notification, document);
  return S_OK;
}
