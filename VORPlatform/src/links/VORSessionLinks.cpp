// The session's links management: re-routing what points at one file to
// another file.
#include "document/VORDocumentModel.h"
#include "session/VORSessionIndex.h"
#include "VORDictionary.h"
#include "VORDocEnvManager.h"
#include "VORDocumentServices.h"
#include "VORFrmEditor.h"
#include "VORISessionLinksMgt.h"
#include "VORLinkType.h"
#include "VORLoadHooks.h"
#include "VORReporter.h"
#include "VORSession.h"
#include "VORSystemServices.h"

#include <vector>

// Friend of the session and its documents: it changes their links in place.
class VORSessionLinks : public VORExtension, public VORISessionLinksMgt {
public:
  explicit VORSessionLinks(VORBaseUnknown* session) : VORExtension(session) {}
  const char* IsA() const override { return "VORSessionLinks"; }

  HRESULT Reroute(VORIDocId* source, VORIDocId* destination) override;

  static VORBaseUnknown* Create(VORBaseUnknown* session) {
    return static_cast<VORISessionLinksMgt*>(new VORSessionLinks(session));
  }

protected:
  VOR_QUERY_OWN(VORExtension, VORISessionLinksMgt)

private:
  VORSession* Session() const { return dynamic_cast<VORSession*>(Object()); }
  // Points document's targets at destination instead of source, contextual
  // links excepted.
  static void Retarget(VORSession* session, VORDocument* document, const VORUnicodeString& source,
                       const VORUnicodeString& destination);
  // True when an instance of document places the file at path.
  static bool PlacesFile(const VORDocument* document, const VORUnicodeString& path);
};

namespace {

const char kFramework[] = "VORSessionLinks";

// The real path of the file an identifier designates, through its environment.
bool PathOf(VORIDocId* identifier, VORUnicodeString& path) {
  if (!identifier) return false;
  VORIDocEnvironment* environment = identifier->GetDocEnvironment();
  VORUnicodeString stored;
  if (!environment || FAILED(environment->GetStorageName(identifier, stored))) return false;
  return SUCCEEDED(VORGetRealPath(stored, path)) && !path.IsEmpty();
}

VORUnicodeString TypeOf(VORIDocId* identifier) {
  VORUnicodeString type;
  identifier->GetType(type);
  return type;
}

// Reports an error of type 1 against object in the session's reporter.
void Report(VORBaseUnknown* object, const char* catalog, const char* key,
            std::initializer_list<VORUnicodeString> parameters) {
  VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
  if (!reporter) return;
  VORError_var error(new VORError(1, key, catalog));
  error->SetErrorType(VORError::Error);
  int number = 0;
  for (const VORUnicodeString& parameter : parameters)
    error->SetNLSParameter(++number, parameter);
  reporter->Report(object, error.get());
}

bool HasContextualLinkTo(const VORDocument* document, const VORUnicodeString& path) {
  const VORLinkType* contextual = VORLinkTypeServices::GetContextual();
  for (const VORDocLink& link : document->GetLinks())
    if (link.type == contextual && link.target == path) return true;
  return false;
}

void Load() {
  VORDictionary::Register("VORSessionLinks", 2, "VORSession", VORISessionLinksMgt::IID(),
                          &VORSessionLinks::Create, nullptr, kFramework);
}

VORPlatformHook hook(73, "session links", &Load, nullptr);

} // namespace

void VORSessionLinks::Retarget(VORSession* session, VORDocument* document,
                               const VORUnicodeString& source,
                               const VORUnicodeString& destination) {
  session->Unindex(document);
  document->_model->Retarget(source, destination, VORLinkTypeServices::GetContextual());
  document->_model->ComputePointedFiles();
  session->Index(document);
}

bool VORSessionLinks::PlacesFile(const VORDocument* document, const VORUnicodeString& path) {
  return document->_model->_instancesByPath.count(path) > 0;
}

HRESULT VORSessionLinks::Reroute(VORIDocId* source, VORIDocId* destination) {
  VORSession* session = Session();
  VORUnicodeString from, to;
  if (!session || !PathOf(source, from) || !PathOf(destination, to)) return E_INVALIDARG;

  // The documents that point at the source, in session order (a copy: loading
  // the destination changes the session).
  std::vector<VORDocument*> pointing;
  auto found = session->_index->pointers.find(from);
  if (found != session->_index->pointers.end()) pointing = found->second;
  if (pointing.empty()) return S_OK;

  VORUnicodeString fromName = VORGetFileName(from), toName = VORGetFileName(to);
  if (TypeOf(source) != TypeOf(destination)) {
    for (VORDocument* document : pointing)
      Report(document, "MechModError", "MfErrReplaceLinkOnDifferentDocument", {});
    return E_FAIL;
  }
  if (FAILED(VORFileStat(to))) {
    for (VORDocument* document : pointing)
      Report(document, "VORSessionLinks", "RerouteTargetMissing", {fromName, toName});
    return E_FAIL;
  }

  bool failed = false;
  std::vector<VORDocument*> placing;
  std::vector<VORBaseUnknown_var> keep(pointing.begin(), pointing.end());
  for (VORDocument* document : pointing) {
    if (document->IsNull()) continue;
    if (document->DocReadOnly() || document->IsLocked()) {
      Report(document, "VORCkeParmExternalLink", "WhySetDocumentNotAllowed", {});
      failed = true;
      continue;
    }
    if (HasContextualLinkTo(document, from)) {
      Report(document, "MechModError", "MfErrReplaceLinkOnContextualImport", {});
      failed = true;
    }
    if (PlacesFile(document, from)) placing.push_back(document);
    if (from == to) continue; // the new revision took the old file's place
    VORListValVORUnicodeString before = document->PointedFileNames();
    Retarget(session, document, from, to);
    if (document->PointedFileNames() == before) continue; // only contextual links
    document->SetDirty();
    VORListPtrVORBaseUnknown changed;
    changed.Append(document);
    for (VORFrmEditor* editor : VORFrmEditor::GetAllEditors())
      if (editor->GetDocument() == document)
        if (VORDiaNoEngine* undo = editor->GetNoEngine()) undo->Record("Replace links", changed);
  }

  // Instances that now place the destination bind to it, and load it when it
  // is not loaded, as an open of the product would.
  for (VORDocument* document : placing) {
    if (document->IsNull()) continue;
    VORDocument* reopened = nullptr;
    if (FAILED(VORDocumentServices::Open(document->StorageName(), reopened, 0))) {
      Report(document, "VORSessionLinks", "RerouteTargetUnreadable",
             {toName, VORDocumentServices::GetLastError()});
      failed = true;
    }
  }
  return failed ? E_FAIL : S_OK;
}
