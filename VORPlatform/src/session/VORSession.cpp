#include "VORSession.h"

#include "document/VORDocumentModel.h"
#include "VORDocumentNotification.h"
#include "VORSessionChanges.h"
#include "session/VORSessionIndex.h"
#include "VORSystemServices.h"

#include <algorithm>

namespace {
VORSession* gSession = nullptr;

// A document is in a list of the index at most once (its targets are each
// once in its model, and it is indexed only when out of the index). The lists
// are in the order documents were indexed and a session is unloaded from its
// end, so the search goes from the end.
void Erase(std::vector<VORDocument*>& list, VORDocument* document) {
  auto found = std::find(list.rbegin(), list.rend(), document);
  if (found != list.rend()) list.erase(std::next(found).base());
}

// Drops the caches that the extensions of a document's objects keep.
void DropCaches(VORDocument* document) {
  document->DropCachedReferences();
  if (VORPrdObject* root = document->GetRootProduct()) root->DropCachedReferences();
  for (VORPrdObject* component : document->GetComponents())
    component->DropCachedReferences();
  if (VORDrwDrawing* drawing = document->GetDrawing()) {
    drawing->DropCachedReferences();
    for (VORDrwSheet* sheet : drawing->Sheets())
      sheet->DropCachedReferences();
  }
}
void DropCaches(VORDocumentModel& model) {
  for (VORPrdObject* instance : model._instances)
    instance->DropCachedReferences();
  for (auto& [path, placeholder] : model._placeholders)
    placeholder->DropCachedReferences();
}
} // namespace

VORSession::VORSession(const VORUnicodeString& name)
    : _name(name), _index(std::make_unique<VORSessionIndex>()) {}

VORSession::~VORSession() {
  UnloadAll();
  VORRemoveCallbacksOfPublisher(this);
}

VORSession* VORSession::GetPtrSession() {
  return gSession;
}

VORSession* VORSession::Create_Session(const VORUnicodeString& name) {
  if (!gSession) {
    gSession = new VORSession(name);
    gSession->AddRef();
  }
  return gSession;
}

void VORSession::Delete_Session() {
  VORSession* session = std::exchange(gSession, nullptr);
  if (!session) return;
  session->UnloadAll();
  session->Release();
}

VORDocument* VORSession::FindByStorageName(const VORUnicodeString& realPath) const {
  auto found = _index->byPath.find(realPath);
  return found == _index->byPath.end() ? nullptr : found->second;
}

VORDocument* VORSession::FindByIdentifier(const VORUnicodeString& identifier) const {
  auto found = _index->byIdentifier.find(identifier);
  return found == _index->byIdentifier.end() ? nullptr : found->second;
}

VORDocument* VORSession::FindByFileNameAndUuid(const VORUnicodeString& fileName,
                                               const VORUuid& uuid) const {
  auto found = _index->byUuid.find(uuid.UUID_to_chaine());
  if (found == _index->byUuid.end()) return nullptr;
  for (VORDocument* document : found->second)
    if (VORGetFileName(document->StorageName()) == fileName) return document;
  return nullptr;
}

void VORSession::Index(VORDocument* document) {
  VORNoteSessionChange();
  if (!document->_storageName.IsEmpty()) _index->byPath[document->_storageName] = document;
  if (VORIDocId* id = document->GetDocId()) {
    VORUnicodeString identifier;
    if (SUCCEEDED(id->GetIdentifier(identifier)) && !identifier.IsEmpty())
      _index->byIdentifier[identifier] = document;
  }
  if (document->HasUuid()) _index->byUuid[document->_uuid.UUID_to_chaine()].push_back(document);
  VORDocumentModel& model = *document->_model;
  model._pointerEntries.reserve(model._pointerEntries.size() + model._targets.size());
  for (const VORSharedText& target : model._targets) {
    auto& entry = *_index->pointers.try_emplace(target.Text()).first;
    entry.second.push_back(document);
    model._pointerEntries.push_back(&entry);
  }
}

void VORSession::IndexTarget(VORDocument* document, const VORSharedText& target) {
  VORNoteSessionChange();
  auto& entry = *_index->pointers.try_emplace(target.Text()).first;
  entry.second.push_back(document);
  document->_model->_pointerEntries.push_back(&entry);
}

void VORSession::Unindex(VORDocument* document) {
  VORNoteSessionChange();
  auto byPath = _index->byPath.find(document->_storageName);
  if (byPath != _index->byPath.end() && byPath->second == document) _index->byPath.erase(byPath);
  if (VORIDocId* id = document->GetDocId()) {
    VORUnicodeString identifier;
    if (SUCCEEDED(id->GetIdentifier(identifier))) {
      auto byIdentifier = _index->byIdentifier.find(identifier);
      if (byIdentifier != _index->byIdentifier.end() && byIdentifier->second == document)
        _index->byIdentifier.erase(byIdentifier);
    }
  }
  if (document->HasUuid()) {
    auto byUuid = _index->byUuid.find(document->_uuid.UUID_to_chaine());
    if (byUuid != _index->byUuid.end()) {
      Erase(byUuid->second, document);
      if (byUuid->second.empty()) _index->byUuid.erase(byUuid);
    }
  }
  // An entry lives while its list is not empty, and this document is in the
  // list of every entry it noted.
  for (auto* entry : document->_model->_pointerEntries) {
    Erase(entry->second, document);
    if (entry->second.empty()) _index->pointers.erase(_index->pointers.find(entry->first));
  }
  document->_model->_pointerEntries.clear();
}

void VORSession::AddDocument(VORDocument* document) {
  document->_session = this;
  document->AddRef();
  _documents.Append(document);
  Index(document);
}

void VORSession::Reindex(VORDocument* document, const VORUnicodeString& oldStorageName) {
  // Unindex by the old name, then index again by the new one.
  VORUnicodeString current = document->_storageName;
  document->_storageName = oldStorageName;
  Unindex(document);
  document->_storageName = current;
  Index(document);
}

void VORSession::DispatchCreated(VORDocument* document) {
  VORDocumentNotification notification(document);
  VORDispatchCallbacks(this, GetInitializeEventName(), &notification);
}

HRESULT VORSession::UnloadDocument(VORDocument* document) {
  if (!document || document->_session != this) return E_INVALIDARG;
  // The handle keeps the document alive through the callbacks and the release.
  VORVar<VORDocument> keep(document);
  {
    VORDocumentNotification notification(document);
    VORDispatchCallbacks(this, GetRemoveEventName(), &notification);
  }
  if (document->_session != this) return S_OK; // a callback unloaded it
  VORListPtrVORDocument pointing = document->IsPointedBy(1);
  Unindex(document);
  // A document is in the list once; searched from the end, where UnloadAll
  // takes them, the removals of a whole session stay linear.
  _documents.RemovePosition(_documents.LocateLast(document));
  // Documents that placed it now place an unloaded document.
  for (VORDocument* other : pointing) {
    auto& byPath = other->_model->_instancesByPath;
    auto found = byPath.find(document->_storageName);
    if (found == byPath.end()) continue;
    for (VORPrdObject* instance : found->second)
      if (!instance->_keepUnloaded) {
        instance->_reference = nullptr;
        instance->_unloadedForm = 1;
      }
  }
  // The unloaded document lets go of the documents it placed.
  for (auto& [path, instances] : document->_model->_instancesByPath)
    for (VORPrdObject* instance : instances)
      if (instance->_reference && instance->_reference->_document != document) {
        instance->_reference = nullptr;
        instance->_unloadedForm = instance->_keepUnloaded ? instance->_unloadedForm : 1;
      }
  document->_null = true;
  document->_session = nullptr;
  VORNoteSessionChange();
  DropCaches(document);
  DropCaches(*document->_model);
  document->Release();
  return S_OK;
}

void VORSession::UnloadAll() {
  while (_documents.Size() > 0)
    UnloadDocument(_documents[_documents.Size()]);
}

void VORSession::Subscribe(VOREventSubscriber* subscriber, VORCallbackFunction onInitialize,
                           VORCallbackFunction onRemove, VORSubscriberData data) {
  if (!subscriber) return;
  if (onInitialize)
    VORAddCallbackFunction(subscriber, this, GetInitializeEventName(), std::move(onInitialize),
                           data);
  if (onRemove)
    VORAddCallbackFunction(subscriber, this, GetRemoveEventName(), std::move(onRemove), data);
}

void VORSession::Unsubscribe(VOREventSubscriber* subscriber, VORSubscriberData data) {
  if (!subscriber) return;
  RemoveCallbacksOn(subscriber, this, GetInitializeEventName(), data);
  RemoveCallbacksOn(subscriber, this, GetRemoveEventName(), data);
}
