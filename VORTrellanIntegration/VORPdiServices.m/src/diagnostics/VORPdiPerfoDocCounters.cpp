// Counting of document initialisations and removals while measuring.
#include "VORPdiPerfoManager.h"

#include "VORIDBItemInt.h"
#include "VORSystemServices.h"
#include "diagnostics/VORPdiPerfoDocEvents.h"

namespace {
// VORPdiPerfoReport.cpp holds the same text and uses it to give these counters a table of their
// own, so the two must stay equal.
constexpr const char* kDocumentCategory = "Additional Info on Documents";

// A start followed at once by a stop raises the call count by one. The times hardly matter, as the
// report prints only the count for this category.
void CountOnce(const char* name) {
  if (VORPdiPerfo* timer = VORPdiPerfoManager::GetPerfoTimer(kDocumentCategory, name)) {
    timer->StartMeasure();
    timer->StopMeasure();
  }
}
} // namespace

void VORPdiPerfoManager::CountDocumentEvent(const char* phase, VORBaseUnknown* document) {
  if (!IsPerfoMeasureAllowed()) return;
  // Counted before the document is looked at, so a null document or one without a file still adds
  // to the total of its phase.
  CountOnce(phase);
  VORIDBItemInt_var item(document);
  if (!item) return;
  VORUnicodeString fileName = VORGetFileName(item->GetRealFullName());
  // A document without a file has no row of its own.
  if (fileName.IsEmpty()) return;
  // "Init" for a.doc gives "Init|a.doc|Init", which the report shows indented as "a.doc [Init]".
  VORUnicodeString name = VORUnicodeString(phase) + "|" + fileName + "|" + phase;
  CountOnce(name.c_str());
}

void VORPdiPerfoManager::OnInitializeEvent(VORCallbackEvent, void*, VORNotification* notification,
                                           VORSubscriberData, VORCallback) {
  if (!notification) return;
  CountDocumentEvent("Init", VORPdiPerfoNotifiedDocument(notification));
}

void VORPdiPerfoManager::OnRemoveEvent(VORCallbackEvent, void*, VORNotification* notification,
                                       VORSubscriberData, VORCallback) {
  if (!notification) return;
  CountDocumentEvent("Remove", VORPdiPerfoNotifiedDocument(notification));
}
