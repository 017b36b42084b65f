#include "VORDocumentServices.h"

#include "VORDictionary.h"
#include "VORDocEnvManager.h"
#include "session/VORDocumentLoader.h"
#include "document/VORDocumentModel.h"
#include "VORLoadHooks.h"
#include "VORSession.h"
#include "session/VORSessionIndex.h"
#include "VORSystemServices.h"
#include "VORVersionManagement.h"
#include "files/VORJsonEdit.h"
#include "files/VORJsonText.h"
#include "visualisation/VORDocumentExport.h"
#include "visualisation/VORGeometryJson.h"

#include <filesystem>
#include <memory>
#include <unordered_map>
#include <nlohmann/json.hpp>

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

VORUnicodeString& LastError() {
  static VORUnicodeString error;
  return error;
}
void Unload() {
  LastError().Clear();
}
VORPlatformHook hook(71, "document services", nullptr, &Unload);

HRESULT Fail(HRESULT hr, const std::string& message) {
  LastError() = message;
  return hr;
}

VORSession* SessionForOpen() {
  VORSession* session = VORSession::GetPtrSession();
  return session ? session : VORSession::Create_Session("Session");
}

} // namespace

// Writes documents back to their file format: the fields in the order the
// format lists them, whole numbers without a fraction.
class VORDocumentWriter {
public:
  explicit VORDocumentWriter(const VORUnicodeString& path) {
    VORUnicodeString fileName;
    VORSplitPath(path, _folder, fileName);
    int dot = fileName.SearchLast(".");
    _stem = dot > 0 ? fileName.SubString(0, dot) : fileName;
  }

  // The content of the document file, with minimalVersion when it is not
  // empty, or false and why the format cannot hold it: a text that is not
  // UTF-8 (JSON holds UTF-8 text only), a path with a control character (the
  // reader takes it for no file path).
  bool Document(const VORDocument& document, const std::string& minimalVersion, ojson& root,
                std::string& invalid) const {
    _controlPath.clear();
    _relative.clear();
    root = DocumentJson(document, minimalVersion);
    if (!_controlPath.empty()) {
      invalid = "\"" + _controlPath + "\": holds a control character";
      return false;
    }
    invalid = VORFindInvalidUtf8(root);
    if (invalid.empty()) return true;
    invalid += ": not UTF-8 text, which the document format cannot hold";
    return false;
  }

private:
  ojson DocumentJson(const VORDocument& document, const std::string& minimalVersion) const {
    ojson root = {{"format", 1}, {"type", document._type}};
    if (document.HasUuid()) root["uuid"] = document._uuid.UUID_to_chaine().str();
    if (!minimalVersion.empty()) root["minimalVersion"] = minimalVersion;
    if (document.IsLayout2D()) root["layout2D"] = true;
    if (VORPrdObject* product = document.GetRootProduct()) {
      ojson section = Product(*product);
      // A root product named after its file reads back with that name without
      // it: a file name that is not UTF-8 need not be written.
      if (product->GetName() == _stem && !VORIsValidUtf8(_stem.str())) section.erase("name");
      ojson components = ojson::array();
      for (VORPrdObject* component : document.GetComponents())
        components.push_back(Product(*component));
      if (!components.empty()) section["components"] = std::move(components);
      root["product"] = std::move(section);
    }
    ojson links = ojson::array();
    for (const VORDocLink& link : document.GetLinks()) {
      ojson item = {{"name", link.name.str()},
                    {"type", link.type->GetName()},
                    {"target", Relative(link.target)}};
      if (link.owner) item["owner"] = link.owner->GetName().str();
      if (link.deferred) item["deferred"] = true;
      links.push_back(std::move(item));
    }
    if (!links.empty()) root["links"] = std::move(links);
    if (document.GetEmbeddedFiles().Size() > 0)
      root["embedded"] = Paths(document.GetEmbeddedFiles());
    if (VORDrwDrawing* drawing = document.GetDrawing()) root["drawing"] = Drawing(*drawing);
    if (const VORPartGeometry* geometry = document.GetGeometry())
      root["geometry"] = VORWritePartGeometry(*geometry);
    return root;
  }

  // Paths relative to the file's folder, each worked out once: the instances
  // of one file share it.
  const std::string& Relative(const VORUnicodeString& path) const {
    auto [found, added] = _relative.try_emplace(path.str());
    if (added) {
      if (_controlPath.empty() && VORHoldsControlCharacter(path.str())) _controlPath = path.str();
      fs::path relative = fs::path(path.str()).lexically_relative(fs::path(_folder.str()));
      found->second = relative.empty() ? path.str() : relative.generic_string();
    }
    return found->second;
  }
  ojson Paths(const VORListValVORUnicodeString& paths) const {
    ojson list = ojson::array();
    for (const VORUnicodeString& path : paths)
      list.push_back(Relative(path));
    return list;
  }
  ojson Product(const VORPrdObject& product) const {
    ojson section = {{"name", product.GetName().str()}};
    VORUuid uuid;
    if (const_cast<VORPrdObject&>(product).GetUuid(uuid) == S_OK)
      section["uuid"] = uuid.UUID_to_chaine().str();
    ojson instances = ojson::array();
    for (VORPrdObject* instance : product.GetInstances()) {
      ojson item = ojson::object();
      if (instance->HasName()) item["name"] = instance->GetName().str();
      if (!instance->GetComponentName().IsEmpty())
        item["component"] = instance->GetComponentName().str();
      else
        item["reference"] = Relative(instance->GetReferencePath());
      if (!instance->GetStoredPosition().IsIdentity()) {
        ojson position = ojson::array();
        for (double c : instance->GetStoredPosition().Coefficients())
          position.push_back(VORJsonNumber(c));
        item["position"] = std::move(position);
      }
      if (!instance->GetActive()) item["active"] = false;
      if (instance->IsKeptUnloaded())
        item["unloaded"] = instance->GetUnloadedForm() == 2 ? "path" : "product";
      instances.push_back(std::move(item));
    }
    if (!instances.empty()) section["instances"] = std::move(instances);
    ojson representations = ojson::array();
    for (const VORPrdRepresentationData& representation : product.GetRepresentations())
      representations.push_back(
          {{"name", representation.name.str()}, {"documents", Paths(representation.documents)}});
    if (!representations.empty()) section["representations"] = std::move(representations);
    return section;
  }
  ojson Drawing(const VORDrwDrawing& drawing) const {
    ojson sheets = ojson::array();
    for (VORDrwSheet* sheet : drawing.Sheets()) {
      ojson item = {{"name", sheet->Name().str()}};
      VORUuid uuid;
      if (sheet->GetUuid(uuid) == S_OK) item["uuid"] = uuid.UUID_to_chaine().str();
      if (!sheet->FormatName().IsEmpty())
        item["size"] = sheet->FormatName().str();
      else
        item["size"] = {VORJsonNumber(sheet->Width()), VORJsonNumber(sheet->Height())};
      if (sheet->IsMarkedCurrent()) item["current"] = true;
      ojson views = ojson::array();
      for (VORDrwView* view : sheet->Views()) {
        ojson viewItem = {{"name", view->Name().str()}};
        if (view->GeneratedFrom().Size() > 0) viewItem["documents"] = Paths(view->GeneratedFrom());
        if (view->EmbeddedFiles().Size() > 0) viewItem["embedded"] = Paths(view->EmbeddedFiles());
        views.push_back(std::move(viewItem));
      }
      if (!views.empty()) item["views"] = std::move(views);
      sheets.push_back(std::move(item));
    }
    return {{"sheets", std::move(sheets)}};
  }

  VORUnicodeString _folder;
  VORUnicodeString _stem;
  mutable std::unordered_map<std::string, std::string> _relative;
  mutable std::string _controlPath; // the first path written that holds a control character
};

namespace {

bool Changed(const VORDocument& document) {
  return document.GetDirtyStatus() != VOROmbDocNotModified || document.IsModifiedInMemory();
}

// The text of a JSON document's file. A document read from a file is written
// as that file with only what changed rewritten: the fields keep their order,
// numbers their written form, and a document saved without a change is the
// file it was read from, byte for byte. The file records the application
// version that wrote it when it recorded one before (or when the document is
// new), and only when something changed.
HRESULT DocumentText(VORDocument& document, const VORUnicodeString& target, std::string& content,
                     std::string& minimalVersion, std::string& invalid) {
  const VORUnicodeString& source = document.StorageName();
  std::string text;
  const VORDocKind* sourceKind = source.IsEmpty() ? nullptr : VORFindDocKind(source);
  bool based = sourceKind && sourceKind->json && sourceKind->type == document.GetType() &&
               SUCCEEDED(VORReadFile(source, text));
  const std::string current = VersionManagement::GetCurrentVersion().str();
  auto version = [&](bool recorded) {
    if (!based) return current;
    if (!recorded) return std::string();
    return Changed(document) ? current : document.GetMinimalVersion().str();
  };
  // First as if the file records a version when its text names the field: a
  // file that holds what the document holds is then written back as it is,
  // without being read into values.
  bool recorded = based && text.find("\"minimalVersion\"") != std::string::npos;
  minimalVersion = version(recorded);
  ojson after;
  if (!VORDocumentWriter(target).Document(document, minimalVersion, after, invalid)) return E_FAIL;
  if (based && VORJsonTextEquivalent(text, after)) {
    content = std::move(text);
    return S_OK;
  }
  json read;
  std::string problem;
  based = based && VORParseJsonText(text, read, problem) && read.is_object();
  const bool records = based && read.contains("minimalVersion");
  if (!based || records != recorded) {
    minimalVersion = version(records);
    if (!VORDocumentWriter(target).Document(document, minimalVersion, after, invalid))
      return E_FAIL;
  }
  if (based) {
    // What the writer makes of the file as it stands, to tell what changed.
    try {
      std::unique_ptr<VORDocument> was(VORDocumentLoader::Read(source, nullptr));
      std::string recorded;
      if (auto field = read.find("minimalVersion"); field != read.end() && field->is_string())
        recorded = field->get<std::string>();
      ojson before;
      std::string ignored;
      if (VORDocumentWriter(source).Document(*was, recorded, before, ignored) &&
          VORJsonRewrite(text, before, after, content))
        return S_OK;
    } catch (const VORReadError&) {
      // The file no longer reads: it is written anew.
    }
  }
  content = after.dump(2) + "\n";
  return S_OK;
}

} // namespace

HRESULT VORDocumentServices::Open(const VORUnicodeString& path, VORDocument*& document, int mode) {
  document = nullptr;
  VORUnicodeString real;
  if (path.IsEmpty() || FAILED(VORGetRealPath(path, real)) || real.IsEmpty())
    return Fail(E_FAIL, "(path): \"" + path.str() + "\" has no real path");
  VORDocumentLoader loader(SessionForOpen());
  std::string error;
  HRESULT hr = loader.Open(real, nullptr, (mode & 1) != 0, document, error);
  if (FAILED(hr)) return Fail(hr, error);
  return hr;
}

HRESULT VORDocumentServices::Open(VORIDocId* identifier, VORDocument*& document, int mode) {
  document = nullptr;
  if (!identifier) return Fail(E_INVALIDARG, "(identifier): null");
  VORUnicodeString path;
  VORIDocEnvironment* environment = identifier->GetDocEnvironment();
  HRESULT hr =
      environment ? environment->GetStorageName(identifier, path) : identifier->GetIdentifier(path);
  VORUnicodeString real;
  if (FAILED(hr) || path.IsEmpty() || FAILED(VORGetRealPath(path, real)) || real.IsEmpty()) {
    VORUnicodeString text;
    identifier->GetIdentifier(text);
    return Fail(E_FAIL, "(identifier): \"" + text.str() + "\" designates no file");
  }
  VORDocumentLoader loader(SessionForOpen());
  std::string error;
  hr = loader.Open(real, identifier, (mode & 1) != 0, document, error);
  if (FAILED(hr)) return Fail(hr, error);
  return hr;
}

HRESULT VORDocumentServices::OpenDocument(const VORUnicodeString& path, VORDocument*& document,
                                          int readOnly) {
  return Open(path, document, readOnly ? 1 : 0);
}

HRESULT VORDocumentServices::New(const VORUnicodeString& type, VORDocument*& document) {
  document = nullptr;
  if (type == "VORDocument" || !VORLateTypes::IsAKindOf(type.c_str(), "VORDocument"))
    return Fail(E_INVALIDARG, "(type): \"" + type.str() + "\" is not a document type");
  VORSession* session = SessionForOpen();
  auto* created = new VORDocument(type.str());
  created->_newNumber = ++session->_newDocuments;
  created->_uuid = VORUuid::Generate();
  VORDocumentLoader::InitialiseNew(created, created->DisplayName());
  session->AddDocument(created);
  session->DispatchCreated(created);
  document = created;
  return S_OK;
}

HRESULT VORDocumentServices::GetDocumentInSession(const VORUnicodeString& storageName,
                                                  VORDocument*& document) {
  document = nullptr;
  VORSession* session = VORSession::GetPtrSession();
  VORUnicodeString real;
  if (!session || storageName.IsEmpty() || FAILED(VORGetRealPath(storageName, real))) return E_FAIL;
  document = session->FindByStorageName(real);
  return document ? S_OK : E_FAIL;
}

HRESULT VORDocumentServices::GetDocumentInSession(VORIDocId* identifier, VORDocument*& document) {
  document = nullptr;
  VORSession* session = VORSession::GetPtrSession();
  VORUnicodeString text;
  if (!session || !identifier || FAILED(identifier->GetIdentifier(text)) || text.IsEmpty())
    return E_FAIL;
  document = session->FindByIdentifier(text);
  return document ? S_OK : E_FAIL;
}

HRESULT VORDocumentServices::GetDocumentInSession(const VORUnicodeString& fileName,
                                                  const VORUuid& uuid, VORDocument*& document) {
  document = nullptr;
  VORSession* session = VORSession::GetPtrSession();
  if (!session || fileName.IsEmpty() || uuid.IsNil()) return E_FAIL;
  document = session->FindByFileNameAndUuid(VORGetFileName(fileName), uuid);
  return document ? S_OK : E_FAIL;
}

HRESULT VORDocumentServices::SaveAs(VORDocument* document, const VORUnicodeString& path,
                                    const VORUnicodeString& format, int flag) {
  if (!document) return Fail(E_INVALIDARG, "(document): null");
  if (document->IsNull())
    return Fail(E_FAIL, document->DisplayName().str() + ": (document): unloaded");
  VORUnicodeString target;
  if (path.IsEmpty() || FAILED(VORGetRealPath(path, target)) || target.IsEmpty())
    return Fail(E_INVALIDARG, "(path): \"" + path.str() + "\" has no real path");
  if (VORIsFileReadOnly(target) == 1)
    return Fail(E_ACCESSDENIED, target.str() + ": (file): read-only");

  std::string content;
  std::string written; // the minimal version the file records, or empty
  bool native = format.IsEmpty() || format == document->GetType();
  std::string shown; // why the shapes cannot be shown, when an export fails for it
  if (native) {
    const VORDocKind* kind = VORFindDocKind(target);
    if (!kind || document->GetType() != kind->type)
      return Fail(E_INVALIDARG, target.str() + ": (path): the extension does not hold a " +
                                    document->GetType().str());
    // A new name that the documents pointing at it could write and never read
    // back. (A file already named so is still saved where it is.)
    if (target != document->_storageName && VORHoldsControlCharacter(target.str()))
      return Fail(E_INVALIDARG, target.str() + ": holds a control character");
    if (flag == 0 && target == document->_storageName && document->DocReadOnly())
      return Fail(E_ACCESSDENIED, target.str() + ": (document): read-only");
    VORSession* session = document->GetSession();
    VORDocument* other = session ? session->FindByStorageName(target) : nullptr;
    if (flag == 0 && other && other != document)
      return Fail(E_INVALIDARG, target.str() + ": (path): another loaded document is stored there");
    std::string invalid;
    if (kind->json) {
      if (FAILED(DocumentText(*document, target, content, written, invalid)))
        return Fail(E_FAIL, target.str() + ": " + invalid);
    } else if (document->_storageName.IsEmpty() ||
               FAILED(VORReadFile(document->_storageName, content))) {
      return Fail(E_FAIL, document->DisplayName().str() + ": (file): cannot be read");
    }
  } else if (HRESULT exported = VORExportDocument(document, format, content, shown);
             FAILED(exported)) {
    if (exported != E_NOTIMPL)
      return Fail(exported, target.str() + ": (file): the " + format.str() + " export failed" +
                                (shown.empty() ? "" : ": " + shown));
    return Fail(E_NOTIMPL, "(format): no export of a " + document->GetType().str() + " to \"" +
                               format.str() + "\"");
  }
  std::string problem;
  if (FAILED(VORWriteFileAtomic(target, content, problem)))
    return Fail(E_FAIL, target.str() + ": (file): " + VORFileProblem(target, problem));
  if (!native || flag != 0) return S_OK;

  // In a write group the file is put in place later: should that fail, the
  // document is as it was before this save, modified, with the snapshot of
  // the file that stays.
  const VORUnicodeString pending = VORWriteGroup::Pending(target);
  if (!pending.IsEmpty()) {
    document->AddRef();
    std::shared_ptr<VORDocument> held(document, [](VORDocument* d) { d->Release(); });
    VORWriteGroup::OnFailure(
        target, [held, status = document->_dirtyStatus, snapshot = document->_fileSnapshot,
                 version = document->_minimalVersion]() {
          held->_dirtyStatus = status == VOROmbDocNotModified ? VOROmbDocModified : status;
          held->SetModifiedInMemory(true);
          held->_fileSnapshot = snapshot;
          held->_minimalVersion = version;
        });
  }

  // The document now lives in the new file.
  VORUnicodeString old = document->_storageName;
  if (target != old) {
    VORSession* session = document->GetSession();
    VORListPtrVORDocument pointing = document->IsPointedBy(1);
    if (session) session->Unindex(document);
    document->_storageName = target;
    document->_model->_specRoot->SetPath(target);
    // Its own components and any link to itself follow it.
    if (!old.IsEmpty()) {
      document->_model->Retarget(old, target);
      document->_model->ComputePointedFiles();
    }
    if (VORIDocEnvironment* environment = document->GetDocEnvironment()) {
      VORIDocId* id = nullptr;
      if (SUCCEEDED(environment->CreateDocId(target, document->GetType(), id)))
        document->_docId = VORIDocId_var::Adopt(id);
    } else if (VORIDocEnvironment_var file = VORDocEnvManager::GetEnvironment("File")) {
      VORIDocId* id = nullptr;
      if (SUCCEEDED(file->CreateDocId(target, document->GetType(), id)))
        document->_docId = VORIDocId_var::Adopt(id);
    }
    if (session) {
      session->Index(document);
      // The documents that pointed at the old file point at the new one.
      if (!old.IsEmpty())
        for (VORDocument* other : pointing) {
          session->Unindex(other);
          other->_model->Retarget(old, target);
          other->_model->ComputePointedFiles();
          session->Index(other);
        }
    }
  }
  document->_saved = true;
  document->_readOnly = false;
  // A file waiting in a write group has the size and time the target will have.
  document->_fileSnapshot = VORFileSnapshot::Of(pending.IsEmpty() ? target : pending, content);
  if (VORFindDocKind(target) && VORFindDocKind(target)->json)
    document->_minimalVersion =
        written.empty() ? VersionManagement::GetFirstVersion() : VORUnicodeString(written);
  document->ResetDirty();
  return S_OK;
}

const VORUnicodeString& VORDocumentServices::GetLastError() {
  return LastError();
}
