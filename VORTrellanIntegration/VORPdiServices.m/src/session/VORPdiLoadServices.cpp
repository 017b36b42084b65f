/*
 * Opens documents from a file path, either directly through the document services or as an editor
 * through the application frame. Both routes turn the path into a document identifier made by a
 * named environment, using the file type taken from the path's extension. The editor route falls
 * back to a direct open by path when no frame exists.
 */
#include "VORPdiLoadServices.h"

#include "VORApplicationFrame.h"
#include "VORDocEnvManager.h"
#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORFileMenuMethods.h"
#include "VORFmuServices.h"
#include "VORPdiPerfoManager.h"

namespace {

// The host's file type of a path: its document type extension, else the
// extension as written.
VORUnicodeString FileTypeOf(const VORUnicodeString& path) {
  VORUnicodeString type = VORFmuServices::GetFileExtension(path);
  if (type.IsEmpty()) type = VORFmuServices::GetFileExtensionName(path);
  return type;
}

} // namespace

// The result starts as E_FAIL and keeps that value when the path or its type is empty, or when no
// identifier comes back. Otherwise it is the code of the step that failed, or that of the open.
HRESULT VORPdiLoad(VORUnicodeString path, VORDocument*& document) {
  document = nullptr;
  HRESULT result = E_FAIL;
  VORIDocEnvironment* environment = nullptr;
  if (FAILED(VORDocEnvManager::GetEnvironment("Fenwick", environment)) || !environment)
    return E_FAIL;
  VORUnicodeString type = FileTypeOf(path);
  if (!path.IsEmpty() && !type.IsEmpty()) {
    VORIDocId* identifier = nullptr;
    HRESULT hr = environment->CreateDocId(path, type, identifier);
    if (FAILED(hr)) {
      result = hr;
    } else if (identifier) {
      result = VORDocumentServices::Open(identifier, document, 0);
      if (FAILED(result)) document = nullptr;
    }
    // Released on every path that obtained one, also when CreateDocId reported a failure.
    if (identifier) identifier->Release();
  }
  environment->Release();
  return result;
}

// With a frame, the returned code is that of the interface query: it stays a success even when the
// environment, the identifier or the open gives nothing. Callers must therefore test document.
// Without a frame, the code is that of the open itself and environmentName is not used.
HRESULT VORPdiOpenEditor(const VORUnicodeString& path, VORDocument*& document,
                         VORUnicodeString environmentName) {
  VORPdiPerfoInstance timer("Misc", "VORPdiOpenEditor");
  // The output alone tells whether a document was opened, so it never keeps
  // what the caller left in it.
  document = nullptr;
  VORApplicationFrame* frame = VORApplicationFrame::GetFrame();
  if (!frame) {
    HRESULT hr = VORDocumentServices::Open(path, document, 0);
    if (FAILED(hr)) document = nullptr;
    return hr;
  }
  void* out = nullptr;
  HRESULT query = frame->QueryInterface(VORIAApplication::IID(), &out);
  if (FAILED(query) || !out) return query;
  VORIAApplication_var application =
      VORIAApplication_var::Adopt(static_cast<VORIAApplication*>(out));

  VORUnicodeString type = FileTypeOf(path);
  if (environmentName.IsEmpty()) environmentName = "File";
  VORIDocEnvironment* environment = nullptr;
  if (SUCCEEDED(VORDocEnvManager::GetEnvironment(environmentName, environment)) && environment) {
    VORIDocId* identifier = nullptr;
    if (SUCCEEDED(environment->CreateDocId(path, type, identifier)) && identifier)
      document = VORFileMenuMethods::Open(identifier, 0, 1, 1);
    if (identifier) identifier->Release();
    environment->Release();
  }
  return query;
}
