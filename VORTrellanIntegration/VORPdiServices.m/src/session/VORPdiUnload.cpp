/*
 * Unloads a single document: it checks whether the document may go, closes its editor, empties the
 * undo stack and passes it to the host unloader. VORPdiRunHostUnload does the last step for a
 * whole table, so that several documents can go in one run. The caller learns the outcome from the
 * result together with status and editorClosed.
 */
#include "VORPdiUnload.h"

#include "VORDocument.h"
#include "VORDocumentsUnloader.h"
#include "VORFrmEditor.h"
#include "VORPdiEditorServices.h"
#include "VORPdiIsModifiedDocUnloadable.h"
#include "VORReporter.h"
#include "session/VORPdiHostUnload.h"

HRESULT VORPdiRunHostUnload(const VORHashTabVORDocument& documents) {
  VORDocumentsUnloader unloader;
  HRESULT result = unloader.Initialize(documents);
  if (FAILED(result)) return result;
  VORIReporter* reporter = nullptr;
  if (FAILED(VORReporterServices::CreateNewReporter(reporter)) || !reporter) return E_FAIL;
  unsigned char flag = 1;
  // Each step runs only if the one before succeeded, and the chain has no early return, so the
  // reporter is released on every path.
  result = unloader.AnalyzeDocsToUnload(flag, reporter);
  if (SUCCEEDED(result)) result = unloader.AnalyzeDocsToRemove(flag, reporter);
  if (SUCCEEDED(result)) result = unloader.UnloadDocuments(reporter);
  reporter->Release();
  // Other success codes, such as S_FALSE, become S_OK.
  return FAILED(result) ? result : S_OK;
}

bool VORPdiIsCatalogType(VORDocument* document) {
  // A 0 from VORIsCatalogType counts as a match; a null document gives false.
  return document && VORIsCatalogType(document->GetType()) == 0;
}

HRESULT VORPdiUnload(VORDocument* document, int& status, int& editorClosed, int force) {
  status = 0;
  editorClosed = 0;
  if (!document) return E_FAIL;
  if (document->IsNull()) return S_OK;
  // Closing the editor may remove the document from the session: it must stay
  // readable until this call is done.
  VORBaseUnknown_var keep(document);

  unsigned char modified = 1;
  unsigned char unloadable = 0;
  HRESULT hr =
      VORPdiIsModifiedDocUnloadable::CheckUnloadableStateOfDoc(document, modified, unloadable);
  // An analysis that could not be made may hide unsaved edits: the document
  // counts as not unloadable.
  if (FAILED(hr) || !unloadable) {
    status = 1;
    // The refusal comes before the editor is closed, so a refused document keeps its window.
    if (force == 0) return E_FAIL;
  } else {
    status = 0;
  }
  // A forced unload reports 5 whether or not the check passed, so 5 alone does not tell which.
  if (force == 1) status = 5;

  VORFrmEditor* editor = nullptr;
  VORPdiDocEditor(document, editor);
  if (editor) {
    VORPdiCloseEditor(editor);
    editorClosed = 1;
  }
  VORPdiEmptyUndo();
  if (document->IsNull()) return S_OK;
  if (VORPdiIsCatalogType(document)) return S_OK;

  VORHashTabVORDocument table;
  table.Insert(document);
  return VORPdiRunHostUnload(table);
}
