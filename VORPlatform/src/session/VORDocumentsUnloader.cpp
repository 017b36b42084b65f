#include "VORDocumentsUnloader.h"

#include "VORDocument.h"
#include "VORFrmEditor.h"
#include "VORReporter.h"
#include "VORSession.h"

namespace {

void Report(VORIReporter* reporter, VORDocument* document, const char* key, int type,
            const VORDocument* other = nullptr) {
  if (!reporter) return;
  VORError_var error(new VORError(0, key, VORDocumentsUnloaderCatalog));
  error->SetErrorType(type);
  error->SetNLSParameter(1, document ? document->DisplayName() : VORUnicodeString());
  if (other) error->SetNLSParameter(2, other->DisplayName());
  reporter->Report(document, error.get());
}

bool IsLoaded(const VORDocument* document) {
  return document && !document->IsNull() && document->GetSession();
}

// Unchanged itself: nothing of its own is lost when it leaves (status 2 only
// says that a document it points at changed).
bool IsUnmodified(VORDocument* document) {
  VOROmbDocDirtyStatus status = VOROmbDocModified;
  if (FAILED(VORGetDocumentDirtyStatus(*document, status))) return false;
  return (status == VOROmbDocNotModified || status == VOROmbDocDirtyThroughLinks) &&
         !document->IsModifiedInMemory();
}

} // namespace

HRESULT VORDocumentsUnloader::Initialize(const VORHashTabVORDocument& documents) {
  _requested.RemoveAll();
  _toUnload.RemoveAll();
  _pointing.RemoveAll();
  _toRemove.RemoveAll();
  _unloadAnalyzed = false;
  _removeAnalyzed = false;
  for (int i = 1; i <= documents.Size(); ++i) {
    VORDocument* document = documents.Get(i);
    if (IsLoaded(document) && !_requested.Locate(document)) _requested.Append(document);
  }
  return S_OK;
}

HRESULT VORDocumentsUnloader::AnalyzeDocsToUnload(unsigned char& allowPointed,
                                                  VORIReporter* reporter) {
  const bool allow = allowPointed != 0;
  _unloadAnalyzed = false;
  _removeAnalyzed = false;
  _toUnload.RemoveAll();
  _pointing.RemoveAll();
  _toRemove.RemoveAll();
  HRESULT result = S_OK;
  for (VORDocument* document : _requested) {
    if (!IsLoaded(document)) continue;
    if (document->IsLocked()) {
      Report(reporter, document, "Locked", VORError::Error);
      result = E_FAIL;
      continue;
    }
    for (VORDocument* user : document->IsPointedBy(1)) {
      if (!user || _requested.Locate(user)) continue;
      if (!_pointing.Locate(user)) _pointing.Append(user);
      if (!allow) {
        Report(reporter, document, "UsedBy", VORError::Error, user);
        result = E_FAIL;
      }
    }
    _toUnload.Append(document);
  }
  _unloadAnalyzed = SUCCEEDED(result);
  return result;
}

HRESULT VORDocumentsUnloader::AnalyzeDocsToRemove(unsigned char& removeUnneeded,
                                                  VORIReporter* reporter) {
  const bool remove = removeUnneeded != 0;
  _toRemove.RemoveAll();
  _removeAnalyzed = false;
  if (!_unloadAnalyzed) return E_FAIL;
  VORListPtrVORDocument unneeded, kept;
  CollectUnneededDocs(_toUnload, unneeded, &kept);
  for (VORDocument* document : kept)
    Report(reporter, document, "KeptModified", VORError::Warning);
  if (remove) _toRemove = unneeded;
  _removeAnalyzed = true;
  return S_OK;
}

HRESULT VORDocumentsUnloader::UnloadDocuments(VORIReporter* reporter) {
  if (!_unloadAnalyzed || !_removeAnalyzed) {
    Report(reporter, nullptr, "NotAnalyzed", VORError::Error);
    return E_FAIL;
  }
  VORListPtrVORDocument leaving = _toUnload;
  for (VORDocument* document : _toRemove)
    leaving.Append(document);
  // Handles keep the documents alive while editors and the session let them go.
  VORListValVORBaseUnknown_var keep;
  for (VORDocument* document : leaving)
    keep.Append(VORBaseUnknown_var(document));
  if (VORFrmLayout* layout = VORFrmLayout::GetCurrentLayout())
    for (VORDocument* document : leaving)
      layout->CloseEditorsOf(document);
  HRESULT result = S_OK;
  for (VORDocument* document : leaving) {
    if (!IsLoaded(document)) continue;
    HRESULT hr = document->GetSession()->UnloadDocument(document);
    if (FAILED(hr)) {
      Report(reporter, document, "UnloadFailed", VORError::Error);
      if (SUCCEEDED(result)) result = hr;
    }
  }
  _unloadAnalyzed = false;
  _removeAnalyzed = false;
  return result;
}

void VORDocumentsUnloader::CollectUnneededDocs(const VORListPtrVORDocument& leaving,
                                               VORListPtrVORDocument& unneeded,
                                               VORListPtrVORDocument* kept) {
  unneeded.RemoveAll();
  if (kept) kept->RemoveAll();
  // Everything reachable downwards from the leaving documents.
  VORListPtrVORDocument candidates;
  VORListPtrVORDocument todo = leaving;
  for (int i = 1; i <= todo.Size(); ++i) {
    VORDocument* document = todo[i];
    if (!IsLoaded(document)) continue;
    for (VORDocument* pointed : document->IsPointingAt()) {
      if (!IsLoaded(pointed) || leaving.Locate(pointed) || candidates.Locate(pointed)) continue;
      candidates.Append(pointed);
      todo.Append(pointed);
    }
  }
  // A candidate goes when every document that points at it goes too; taking
  // one may free others, so repeat until nothing changes.
  VORListPtrVORDocument going = leaving;
  VORListPtrVORDocument modified;
  bool changed = true;
  while (changed) {
    changed = false;
    for (VORDocument* candidate : candidates) {
      if (going.Locate(candidate) || modified.Locate(candidate)) continue;
      if (candidate->IsLocked() || candidate->IsAKindOf("catalog") ||
          VORAfrGetEditorFromDocument(candidate))
        continue;
      bool used = false;
      for (VORDocument* user : candidate->IsPointedBy(1))
        if (user && !going.Locate(user)) used = true;
      if (used) continue;
      if (!IsUnmodified(candidate)) {
        modified.Append(candidate);
        continue;
      }
      going.Append(candidate);
      unneeded.Append(candidate);
      changed = true;
    }
  }
  if (kept) *kept = modified;
}
