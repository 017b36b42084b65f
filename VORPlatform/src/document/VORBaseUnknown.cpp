/*
 * Implements reference counting and interface lookup for objects and the extensions attached to
 * them. A query tries the object's own interfaces, then passes to the extended object if this is
 * itself an extension, and otherwise asks the dictionary for an extension.
 */
#include "VORBaseUnknown.h"

#include "VORDictionary.h"

// Derived parts are already gone here, so extensions that still need them must be destroyed
// earlier; this call then finds nothing left.
VORBaseUnknown::~VORBaseUnknown() {
  DestroyExtensions();
}

void VORBaseUnknown::DestroyExtensions() {
  if (!_extensions) return;
  // Extensions die in the reverse order of their creation.
  std::vector<VORExtensionSlot>* slots = std::exchange(_extensions, nullptr);
  for (auto it = slots->rbegin(); it != slots->rend(); ++it)
    delete it->extension;
  delete slots;
}

unsigned long VORBaseUnknown::AddRef() {
  return ++_refCount;
}

unsigned long VORBaseUnknown::Release() {
  if (_refCount == 0) return 0; // never counted: owned elsewhere
  // The count is kept in a local because the member no longer exists after the delete.
  unsigned long left = --_refCount;
  if (left == 0) delete this;
  return left;
}

void* VORBaseUnknown::QueryOwn(const VORIID& iid) {
  return iid == VORBaseUnknown::IID() ? this : nullptr;
}

HRESULT VORBaseUnknown::QueryInterface(const VORIID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (void* own = QueryOwn(iid)) {
    AddRef();
    *out = own;
    return S_OK;
  }
  // Forwarding lets a query on one extension reach the object's interfaces and its other
  // extensions.
  if (VORBaseUnknown* object = ExtendedObject()) return object->QueryInterface(iid, out);
  if (VORBaseUnknown* extension = VORDictionary::FindExtension(this, iid)) {
    if (void* p = extension->QueryOwn(iid)) {
      // The reference goes to the extension whose pointer is handed out, not to this object.
      extension->AddRef();
      *out = p;
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

HRESULT VORBaseUnknown::QueryInterface(const char* interfaceName, void** out) {
  if (!interfaceName) {
    if (out) *out = nullptr;
    return E_INVALIDARG;
  }
  return QueryInterface(VORIID(interfaceName), out);
}

bool VORBaseUnknown::IsAKindOf(const char* typeName) const {
  return VORLateTypes::IsAKindOf(IsA(), typeName);
}

void VORBaseUnknown::DropCachedReferences() {
  if (!_extensions) return;
  for (VORExtensionSlot& slot : *_extensions)
    slot.extension->DropCachedReferences();
}

VORBaseUnknown* VORBaseUnknown::FindExistingExtension(const char* className) const {
  if (!_extensions || !className) return nullptr;
  for (const VORExtensionSlot& slot : *_extensions)
    if (std::strcmp(slot.extension->IsA(), className) == 0) return slot.extension;
  return nullptr;
}
