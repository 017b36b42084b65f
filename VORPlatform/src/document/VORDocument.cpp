#include "VORDocument.h"

#include "VORDictionary.h"
#include "VORDocEnvManager.h"
#include "document/VORDocumentModel.h"
#include "VORDocumentNotification.h"
#include "VORSession.h"
#include "VORSessionChanges.h"
#include "session/VORSessionIndex.h"
#include "VORSystemServices.h"

#include <algorithm>
#include <deque>
#include <new>
#include <string_view>
#include <unordered_set>

namespace {

const VORDocKind kKinds[] = {
    {"vorpart", "VORPart", true},
    {"vorproduct", "VORProduct", true},
    {"vordrawing", "VORDrawing", true},
    {"model", "model", true},
    {"catalog", "catalog", true},
    {"vorresults", "VORAnalysisResults", true},
    {"jpg", "VORRaster", false},
    {"jpeg", "VORRaster", false},
    {"png", "VORRaster", false},
    {"bmp", "VORRaster", false},
    {"gif", "VORRaster", false},
    {"tif", "VORRaster", false},
    {"tiff", "VORRaster", false},
    {"rgb", "VORRaster", false},
    {"cgr", "cgr", false},
    {"ncgm", "NCGM", false},
    {"cgm", "cgm", false},
};

} // namespace

int VORIsCatalogType(const VORUnicodeString& type) {
  return type == "catalog" ? 0 : 1;
}

const VORDocKind* VORFindDocKind(const VORUnicodeString& path) {
  VORUnicodeString extension = VORGetFileExtension(path).ToLower();
  if (extension.IsEmpty()) return nullptr;
  for (const VORDocKind& kind : kKinds)
    if (extension == kind.extension) return &kind;
  return nullptr;
}

void VORDeclareDocumentTypes() {
  VORLateTypes::Declare("VORDocument", nullptr);
  for (const VORDocKind& kind : kKinds)
    VORLateTypes::Declare(kind.type, "VORDocument");
}

// ---- Document -----------------------------------------------------------------

VORDocument::VORDocument(const std::string& type)
    : _type(type), _model(std::make_unique<VORDocumentModel>(this)) {}

VORDocument::~VORDocument() {
  // The document's events end with it: a dispatch under way (a callback that
  // unloaded the document) calls no further subscriber with it as sender.
  if (_callbackManager) VORRemoveCallbacksOfPublisher(_callbackManager.get());
  // Extensions see the document whole, then its objects go.
  DestroyExtensions();
  _model.reset();
}

void* VORDocument::QueryOwn(const VORIID& iid) {
  if (iid == VORDocument::IID()) return this;
  if (iid == VORIUnload::IID()) return static_cast<VORIUnload*>(this);
  if (iid == VORIUuid::IID()) return HasUuid() ? static_cast<VORIUuid*>(&_model->_uuid) : nullptr;
  return VORBaseUnknown::QueryOwn(iid);
}

VORUnicodeString VORDocument::DisplayName() const {
  if (!_storageName.IsEmpty()) return _storageName;
  return VORUnicodeString(_type) + VORUnicodeString::FromInt(_newNumber);
}

void VORDocument::SetDirty() {
  VORNoteSessionChange();
  _modifiedInMemory = true;
  _dirtyStatus = VOROmbDocModified;
  // Every loaded document that points at this one, directly or not, is now
  // dirty through its links.
  std::unordered_set<const VORDocument*> seen{this};
  std::deque<const VORDocument*> pending{this};
  while (!pending.empty()) {
    const VORDocument* current = pending.front();
    pending.pop_front();
    for (VORDocument* pointing : current->IsPointedBy(1)) {
      if (!seen.insert(pointing).second) continue;
      if (pointing->_dirtyStatus == VOROmbDocNotModified)
        pointing->_dirtyStatus = VOROmbDocDirtyThroughLinks;
      pending.push_back(pointing);
    }
  }
}

void VORDocument::ResetDirty() {
  VORNoteSessionChange();
  _modifiedInMemory = false;
  _dirtyStatus = VOROmbDocNotModified;
}

HRESULT VORDocument::Unlock() {
  VORNoteSessionChange();
  if (_lockCount <= 0) return E_FAIL;
  --_lockCount;
  return S_OK;
}

HRESULT VORDocument::SetReadOnly(int readOnly) {
  VORNoteSessionChange();
  if (readOnly != 0 && readOnly != 1) return E_INVALIDARG;
  _readOnly = readOnly == 1;
  return S_OK;
}

HRESULT VORDocument::GetUuid(VORUuid& uuid) {
  if (_uuid.IsNil()) return E_FAIL;
  uuid = _uuid;
  return S_OK;
}

VORIDocEnvironment* VORDocument::GetDocEnvironment() const {
  return _docId ? _docId->GetDocEnvironment() : nullptr;
}

// The targets are looked up again only after the session changed (a document
// loaded, unloaded or renamed, targets changed, ...).
const std::vector<VORDocument*>& VORDocument::PointedDocuments() const {
  static const std::vector<VORDocument*> none;
  if (!_session || !_model) return none;
  VORDocumentModel& model = *_model;
  unsigned long long generation = VORGetSessionChangeCount();
  if (model._pointedGeneration != generation) {
    model._pointedDocuments.clear();
    for (const VORSharedText& target : model._targets)
      if (VORDocument* document = _session->FindByStorageName(target.Text()))
        model._pointedDocuments.push_back(document);
    model._pointedDocuments.shrink_to_fit();
    model._pointedGeneration = generation;
  }
  return model._pointedDocuments;
}

VORListPtrVORDocument VORDocument::IsPointingAt() const {
  const std::vector<VORDocument*>& pointed = PointedDocuments();
  VORListPtrVORDocument documents;
  documents.Reserve(static_cast<int>(pointed.size()));
  for (VORDocument* document : pointed)
    documents.Append(document);
  return documents;
}

void VORDocument::GetPointedDocuments(std::vector<VORDocument*>& documents) const {
  const std::vector<VORDocument*>& pointed = PointedDocuments();
  documents.assign(pointed.begin(), pointed.end());
}

VORListPtrVORDocument VORDocument::IsPointedBy(int) const {
  VORListPtrVORDocument documents;
  if (!_session || _storageName.IsEmpty()) return documents;
  auto found = _session->_index->pointers.find(_storageName);
  if (found == _session->_index->pointers.end()) return documents;
  documents.Reserve(static_cast<int>(found->second.size()));
  for (VORDocument* document : found->second)
    documents.Append(document);
  return documents;
}

VORCallbackManager* VORDocument::GetDefaultCallbackManager() {
  if (!_callbackManager) _callbackManager = VORCallbackManager_var(new VORCallbackManager);
  return _callbackManager.get();
}

HRESULT VORDocument::Unload() {
  if (!_session) return _null ? S_FALSE : E_FAIL;
  return _session->UnloadDocument(this);
}

VORPrdObject* VORDocument::GetRootProduct() const {
  return _model ? _model->_root : nullptr;
}

const std::vector<VORPrdObject*>& VORDocument::GetComponents() const {
  return _model->_components;
}

VORPrdObject* VORDocument::FindComponent(const VORUnicodeString& name) const {
  for (VORPrdObject* component : _model->_components)
    if (component->GetName() == name) return component;
  return nullptr;
}

const std::vector<VORDocLink>& VORDocument::GetLinks() const {
  return _model->_links;
}
const VORListValVORUnicodeString& VORDocument::GetEmbeddedFiles() const {
  return _model->_embedded;
}
VORDrwDrawing* VORDocument::GetDrawing() const {
  return _model ? _model->_drawing : nullptr;
}
VORBaseUnknown* VORDocument::GetMechanicalPart() const {
  return _model && _model->_mechanicalPart
             ? static_cast<VORILinkableObject*>(_model->_mechanicalPart)
             : nullptr;
}
bool VORDocument::IsLayout2D() const {
  return _model && _model->_layout2D;
}

HRESULT VORGetDocumentDirtyStatus(VORDocument& document, VOROmbDocDirtyStatus& status) {
  if (document.IsNull() || document.DirtyStatusReadFails()) return E_FAIL;
  status = document.GetDirtyStatus();
  return S_OK;
}

const char* VORDirtyStatusName(int status) {
  switch (status) {
  case VOROmbDocNotModified:
    return "not modified";
  case VOROmbDocModifiedBySynchro:
    return "modified by synchronisation";
  case VOROmbDocDirtyThroughLinks:
    return "dirty through links";
  case VOROmbDocModified:
    return "modified";
  default:
    return "unknown";
  }
}

HRESULT VORLockDocument(VORDocument* document) {
  if (!document) return E_INVALIDARG;
  document->Lock();
  return S_OK;
}

HRESULT VORUnLockDocument(VORDocument* document) {
  if (!document) return E_INVALIDARG;
  return document->Unlock();
}

// ---- Model ----------------------------------------------------------------------

VORDocumentModel::~VORDocumentModel() {
  for (auto& [path, placeholder] : _placeholders)
    delete placeholder;
  for (VORPrdObject* instance : _instances)
    instance->~VORPrdObject();
  for (InstanceBlock& block : _instanceBlocks)
    ::operator delete(block.storage);
  for (VORPrdObject* component : _components)
    delete component;
  delete _root;
  delete _drawing;
  delete _mechanicalPart;
  delete _specRoot;
}

void VORDocumentModel::ReserveInstances(std::size_t count) {
  constexpr std::size_t kBlock = 16; // the fewest instances a block holds
  if (count == 0) return;
  if (!_instanceBlocks.empty()) {
    const InstanceBlock& last = _instanceBlocks.back();
    if (last.capacity - last.used >= count) return;
  }
  const std::size_t capacity = std::max(count, kBlock);
  _instanceBlocks.push_back({nullptr, capacity, 0});
  try {
    _instanceBlocks.back().storage = ::operator new(capacity * sizeof(VORPrdObject));
  } catch (...) {
    _instanceBlocks.pop_back();
    throw;
  }
}

VORPrdObject* VORDocumentModel::NewInstance(VORPrdObject* father) {
  ReserveInstances(1);
  // Places in both lists first: nothing can fail once the instance is made.
  _instances.push_back(nullptr);
  try {
    father->_instances.push_back(nullptr);
  } catch (...) {
    _instances.pop_back();
    throw;
  }
  InstanceBlock& block = _instanceBlocks.back();
  void* place = static_cast<char*>(block.storage) + block.used * sizeof(VORPrdObject);
  auto* instance = new (place) VORPrdObject(_document, VORPrdObject::Role::Instance);
  ++block.used;
  instance->_father = father;
  father->_instances.back() = instance;
  _instances.back() = instance;
  return instance;
}

VORPrdObject* VORDocumentModel::PlaceholderFor(const VORUnicodeString& path) {
  VORPrdObject*& placeholder = _placeholders[path];
  if (!placeholder) {
    placeholder = new VORPrdObject(_document, VORPrdObject::Role::Placeholder);
    VORUnicodeString directory, fileName;
    VORSplitPath(path, directory, fileName);
    int dot = fileName.SearchLast(".");
    placeholder->_name = dot > 0 ? fileName.SubString(0, dot) : fileName;
    const VORDocKind* kind = VORFindDocKind(path);
    placeholder->_specRoot = new VORSpecRoot(_document, path, kind ? kind->type : "");
  }
  return placeholder;
}

void VORDocumentModel::Retarget(const VORUnicodeString& oldPath, const VORUnicodeString& newPath,
                                const VORLinkType* keep) {
  VORNoteSessionChange();
  const VORSharedText retargeted(newPath);
  for (VORPrdObject* instance : _instances)
    if (instance->_referencePath == oldPath) instance->_referencePath = retargeted;
  auto placing = _instancesByPath.find(oldPath);
  if (placing != _instancesByPath.end()) {
    std::vector<VORPrdObject*> moved = std::move(placing->second);
    _instancesByPath.erase(placing);
    auto& target = _instancesByPath[retargeted];
    target.insert(target.end(), moved.begin(), moved.end());
  }
  auto retargetList = [&](VORListValVORUnicodeString& list) {
    for (VORUnicodeString& path : list)
      if (path == oldPath) path = newPath;
  };
  for (VORDocLink& link : _links)
    if (link.target == oldPath && (!keep || link.type != keep)) link.target = newPath;
  auto retargetProduct = [&](VORPrdObject* product) {
    if (!product) return;
    for (VORPrdRepresentationData& representation : product->_representations)
      retargetList(representation.documents);
  };
  retargetProduct(_root);
  for (VORPrdObject* component : _components)
    retargetProduct(component);
  if (_drawing)
    for (VORDrwSheet* sheet : _drawing->Sheets())
      for (VORDrwView* view : sheet->Views()) {
        retargetList(view->_documents);
        retargetList(view->_embedded);
      }
  retargetList(_embedded);
  auto placeholder = _placeholders.find(oldPath);
  if (placeholder != _placeholders.end()) {
    VORPrdObject* moved = placeholder->second;
    _placeholders.erase(placeholder);
    moved->_specRoot->SetPath(newPath);
    _placeholders[newPath] = moved;
  }
}

const VORListValVORUnicodeString& VORDocument::PointedFileNames() const {
  if (_pointedFilesStale) {
    _pointedFiles.RemoveAll();
    _pointedFiles.Reserve(static_cast<int>(_model->_targets.size()) +
                          _model->_pointedBeyondTargets.Size());
    for (const VORSharedText& target : _model->_targets)
      _pointedFiles.Append(target.Text());
    for (const VORUnicodeString& path : _model->_pointedBeyondTargets)
      _pointedFiles.Append(path);
    _pointedFilesStale = false;
  }
  return _pointedFiles;
}

void VORDocumentModel::ComputePointedFiles() {
  VORNoteSessionChange();
  VORListValVORUnicodeString& all = _pointedBeyondTargets;
  _document->_pointedFiles.RemoveAll();
  _document->_pointedFilesStale = true;
  // Views of the model's own texts, which outlive this call: no path is copied
  // to tell repeated ones.
  std::unordered_set<std::string_view> seen;
  seen.reserve(_instances.size() + _links.size() + _embedded.Size());
  _targets.clear();
  all.RemoveAll();
  auto add = [&](const VORUnicodeString& path) {
    if (!path.IsEmpty() && seen.insert(path).second) _targets.emplace_back(path);
  };
  for (VORPrdObject* instance : _instances)
    if (instance->_componentName.IsEmpty()) {
      const VORSharedText& path = instance->_referencePath;
      if (!path.IsEmpty() && seen.insert(path.Text()).second) _targets.push_back(path);
    }
  for (const VORDocLink& link : _links)
    add(link.target);
  auto addRepresentations = [&](VORPrdObject* product) {
    if (!product) return;
    for (const VORPrdRepresentationData& representation : product->GetRepresentations())
      for (const VORUnicodeString& path : representation.documents)
        add(path);
  };
  addRepresentations(_root);
  for (VORPrdObject* component : _components)
    addRepresentations(component);
  if (_drawing)
    for (VORDrwSheet* sheet : _drawing->Sheets())
      for (VORDrwView* view : sheet->Views())
        for (const VORUnicodeString& path : view->GeneratedFrom())
          add(path);
  auto addEmbedded = [&](const VORUnicodeString& path) {
    if (!path.IsEmpty() && seen.insert(path).second) all.Append(path);
  };
  for (const VORUnicodeString& path : _embedded)
    addEmbedded(path);
  if (_drawing)
    for (VORDrwSheet* sheet : _drawing->Sheets())
      for (VORDrwView* view : sheet->Views())
        for (const VORUnicodeString& path : view->EmbeddedFiles())
          addEmbedded(path);
}

HRESULT VORSpecRoot::GetDisplayName(VORUnicodeString& name) {
  name = VORGetFileName(_path);
  return S_OK;
}

VORDocumentNotification::~VORDocumentNotification() = default;
VORFirstModificationNotification::~VORFirstModificationNotification() = default;
