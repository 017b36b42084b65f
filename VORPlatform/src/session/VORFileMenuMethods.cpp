#include "VORFileMenuMethods.h"

#include "VORApplicationFrame.h"
#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORFmuServices.h"
#include "VORFrmEditor.h"
#include "VORReporter.h"
#include "VORStorageManager.h"
#include "VORSystemServices.h"

VORDocument* VORFileMenuMethods::Open(VORIDocId* identifier, int readOnly, int show,
                                      int reportErrors) {
  VORFrmLayout* layout = VORFrmLayout::GetCurrentLayout();
  if (!identifier || !layout) return nullptr;
  VORDocument* document = nullptr;
  HRESULT hr = VORDocumentServices::Open(identifier, document, readOnly ? 1 : 0);
  if (FAILED(hr) || !document) {
    if (reportErrors) {
      VORError_var error(new VORError(0, "OpenFailed", "VORFileMenu"));
      error->SetNLSParameter(1, VORDocumentServices::GetLastError());
      VORReporterServices::CreateAndReportSaveLoadError(nullptr, error.get());
    }
    return nullptr;
  }
  if (VORFrmEditor* editor = VORAfrGetEditorFromDocument(document)) {
    VORList<VORFrmWindow*> windows = editor->GetWindows();
    if (windows.Size()) layout->SetCurrentWindow(windows[1]);
  } else if (show) {
    layout->OpenEditor(document);
  }
  return document;
}

VORUnicodeString VORFmuServices::GetFileExtension(const VORUnicodeString& path) {
  VORUnicodeString extension = GetFileExtensionName(path);
  if (extension.IsEmpty() || !VORStorageManager::GetStorageManager(path)) return {};
  return extension.ToLower();
}

VORUnicodeString VORFmuServices::GetFileExtensionName(const VORUnicodeString& path) {
  return VORGetFileExtension(path);
}
