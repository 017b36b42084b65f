/*
 * Compares loaded documents with their files on disk and posts a message to the report window when
 * they differ or the check breaks down. Both entry points filter with IsChecked, let RunHostCheck
 * turn the host's answer into a CheckOutcome, and report when that carries a key. The
 * single-document call also hands back a severity; the session call only reports.
 */
#include "VORPdiSessionServices.h"

#include "VORDocument.h"
#include "VOREDBItemIntAdapter.h"
#include "VOROmbWDocServices.h"
#include "VORPdiIsDocValidForTrellan.h"
#include "VORPdiReportWindowManager.h"
#include "VORSession.h"

namespace {

constexpr const char* kCatalog = "VORTrellanIntegration";

// The cast is needed because the validity test takes a non-const document. That test must give
// exactly S_OK: another success code, such as S_FALSE, leaves the document unchecked.
bool IsChecked(const VORDocument* document) {
  auto* mutableDocument = const_cast<VORDocument*>(document);
  return !document->IsAKindOf("model") && document->IsSaved() &&
         VORPdiIsDocValidForTrellan(mutableDocument) == S_OK && !document->IsAKindOf("cgr");
}

// What one host check means: the message key to report (empty for none), and
// the severity.
struct CheckOutcome {
  HRESULT result;
  const char* key;
  int severity; // -1: leave the caller's severity alone
};

CheckOutcome RunHostCheck(const VORDocument* document) {
  int state = -1;
  HRESULT hr = VOROmbWDocServices(document).CheckSynchronizationWithPersistency(state);
  // Access denied is itself a failure code, so it has to be caught before the FAILED test, which
  // would report it as an internal error.
  if (hr == E_ACCESSDENIED || (SUCCEEDED(hr) && state == VOROmbWDocServices::FileMissing))
    return {S_OK, "VORPdiSessionServices.FileIsMissing", VORPdiSessionServices::FileMissing};
  if (FAILED(hr)) return {E_FAIL, "VORPdiSessionServices.InternalError", -1};
  if (state == VOROmbWDocServices::InStep) return {S_OK, nullptr, VORPdiSessionServices::InStep};
  if (state == VOROmbWDocServices::Changed || state == VOROmbWDocServices::ContentChanged)
    return {S_OK, "VORPdiSessionServices.DocNotSynchronized", VORPdiSessionServices::OutOfStep};
  // Any other state is a silent success that leaves the severity as it was.
  return {S_OK, nullptr, -1};
}

} // namespace

HRESULT VORPdiSessionServices::CheckDocSynchroWithDisk(const VORDocument* document,
                                                       SynchroProblemSeverity& severity) {
  // S_OK does not mean in step: a changed file gives S_OK with OutOfStep. Set severity before the
  // call, since some outcomes never write it.
  if (!document || document->IsNull()) return E_FAIL;
  if (!IsChecked(document)) {
    severity = NotChecked;
    return S_OK;
  }
  CheckOutcome outcome = RunHostCheck(document);
  if (outcome.key) {
    VORUnicodeString key = outcome.key;
    ReportErrorWithDoc(document, key);
  }
  if (outcome.severity >= 0) severity = static_cast<SynchroProblemSeverity>(outcome.severity);
  return outcome.result;
}

HRESULT VORPdiSessionServices::CheckSessionSynchroWithDisk() {
  VORSession* session = VORSession::GetPtrSession();
  if (!session) return S_OK;
  // A copy: reporting must not see the list change under it.
  VORListPtrVORDocument documents = session->GetListOfDocuments();
  for (VORDocument* document : documents) {
    // A null entry ends the whole check, while a missing or changed file is reported and the loop
    // goes on. An internal error is reported first and then stops it.
    if (!document || document->IsNull()) return E_FAIL;
    if (!IsChecked(document)) continue;
    CheckOutcome outcome = RunHostCheck(document);
    if (outcome.key) {
      VORUnicodeString key = outcome.key;
      ReportErrorWithDoc(document, key);
    }
    if (FAILED(outcome.result)) return E_FAIL;
  }
  return S_OK;
}

void VORPdiSessionServices::ReportErrorWithDoc(const VORDocument* document, VORUnicodeString& key) {
  if (!document) return;
  VORUnicodeString path;
  // Without a physical path the storage name fills the message's first parameter.
  if (FAILED(VORPdjGetPhysicalPath(document, path))) path = document->StorageName();
  VORError_var error(new VORError(0, VORString(key.str()), kCatalog));
  error->SetNLSParameter(1, path);
  VORPdiReportWindowManager::AddMessage(nullptr, error.get(), 0);
}
