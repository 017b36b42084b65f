// The automation wrappers of items and children lists.
#include "VORDictionary.h"
#include "VORDocument.h"
#include "VOREDBItemInt_ASMProduct.h"
#include "VORIAPdiDBItem.h"
#include "VORIDBChildrenInt.h"
#include "VORIDBItemInt.h"
#include "VORPdiServicesLoad.h"

namespace {

// Queries an object for an automation interface and hands the raw,
// referenced pointer out; E_FAIL when the object has none.
template <class I> HRESULT HandOut(VORBaseUnknown* object, I*& out) {
  out = nullptr;
  // The pointer is already null here, so a missing object gives E_FAIL with nothing for the caller
  // to release.
  if (!object) return E_FAIL;
  void* raw = nullptr;
  // A success that brings no pointer counts as a failure too, so S_OK from here means a usable
  // interface.
  if (FAILED(object->QueryInterface(I::IID(), &raw)) || !raw) return E_FAIL;
  out = static_cast<I*>(raw);
  return S_OK;
}

// Each instantiation is a plain function, which is what the dictionary entries below store. The
// new wrapper passes to the caller; nothing here keeps or frees it.
template <class Kind> VORBaseUnknown* MakeWrapper(VORBaseUnknown* object) {
  return new Kind(object);
}

bool ComponentWrapperPrecondition(VORBaseUnknown* object) {
  // Turns the int answer into the bool the dictionary entry takes. A product instance or the root
  // product of a document is refused here.
  return VOREDBItemInt_ASMProduct_PreCond(object, VORIAPdiDBItem::IID()) != 0;
}

void RegisterWrappers() {
  for (const char* type : {"VORDocument", "VORxPDMInternalDescriptor", "VORDrawing", "VORProduct",
                           "VORPart", "Sheet", "VOREDBItemInt_Unreachable"})
    VORDictionary::Register("VOREPdiDBItem", 2, type, VORIAPdiDBItem::IID(),
                            &MakeWrapper<VOREPdiDBItem>);
  // Same wrapper as for the types above, but conditional, because not every ASMPRODUCT object
  // counts as an item of its own.
  VORDictionary::Register("VOREPdiDBItem", 2, "ASMPRODUCT", VORIAPdiDBItem::IID(),
                          &MakeWrapper<VOREPdiDBItem>, &ComponentWrapperPrecondition);
  VORDictionary::Register("VOREPdiDBChildren", 2, "VOREDBChildrenInt", VORIAPdiDBChildren::IID(),
                          &MakeWrapper<VOREPdiDBChildren>);
}
// After the item model (which declares the components' late types).
VORPdiServicesHook hook(11, "automation wrappers", &RegisterWrappers, nullptr);

} // namespace

// ---- Items ---------------------------------------------------------------------

HRESULT VOREPdiDBItem::get_Document(VORIADocument*& document) {
  // Cleared before the first exit, so each failure path leaves the caller with null.
  document = nullptr;
  VORIDBItemInt_var item(Object());
  if (!item) return E_FAIL;
  VORDocument* holder = item->GetDocument();
  if (!holder) return E_FAIL;
  void* raw = nullptr;
  // The query's own code is returned, not folded into E_FAIL as HandOut does.
  HRESULT hr = holder->QueryInterface(VORIADocument::IID(), &raw);
  if (SUCCEEDED(hr)) document = static_cast<VORIADocument*>(raw);
  return hr;
}

HRESULT VOREPdiDBItem::get_FullName(VORBSTR& fullName) {
  fullName = nullptr;
  VORIDBItemInt_var item(Object());
  if (!item) return E_FAIL;
  // The caller sees just S_OK or E_FAIL; the conversion's own code is dropped.
  return SUCCEEDED(item->GetRealFullName().ConvertToBSTR(&fullName)) ? S_OK : E_FAIL;
}

HRESULT VOREPdiDBItem::get_Children(VORIAPdiDBChildren*& children) {
  children = nullptr;
  VORIDBItemInt_var item(Object());
  if (!item) return E_FAIL;
  VORIDBChildrenInt_var list;
  if (FAILED(item->GetChildren(list)) || !list) return E_FAIL;
  // The query inside HandOut gives the caller a reference of its own, needed because the local
  // handle ends with this method.
  return HandOut(list.get(), children);
}

HRESULT VOREPdiDBItem::get_IsCFOType(unsigned char& isCFOType) {
  VORIDBItemInt_var item(Object());
  if (!item) return E_FAIL;
  // Testing against 0 keeps the flag at 0 or 1; a direct cast to unsigned char would turn 256 into
  // 0. On E_FAIL the output is not written, so callers must check the result first.
  isCFOType = item->IsCFOType() != 0 ? 1 : 0;
  return S_OK;
}

HRESULT VOREPdiDBItem::get_IsRoot(unsigned char& isRoot) {
  VORIDBItemInt_var item(Object());
  if (!item) return E_FAIL;
  isRoot = item->IsRoot() != 0 ? 1 : 0;
  return S_OK;
}

// ---- Children lists ------------------------------------------------------------

HRESULT VOREPdiDBChildren::get_Count(long& count) {
  VORIDBChildrenInt_var list(Object());
  if (!list) return E_FAIL;
  // An empty list is a success with count 0; without a list, count keeps its old value.
  count = list->Size();
  return S_OK;
}

HRESULT VOREPdiDBChildren::Item(const VORVariant& index, VORIAPdiDBItem*& item) {
  item = nullptr;
  VORIDBChildrenInt_var list(Object());
  if (!list) return E_FAIL;
  int position = 0;
  if (FAILED(ConvertVariant(index, position))) return E_FAIL;
  VORIDBItemInt_var child;
  // The position goes on as converted, with no shift of its base and no range check; this relies
  // on GetChild failing or leaving child null for a bad index.
  if (FAILED(list->GetChild(position, child)) || !child) return E_FAIL;
  return HandOut(child.get(), item);
}

HRESULT VOREPdiDBChildren::GetLinkTypeName(const VORVariant& index, VORBSTR& name) {
  name = nullptr;
  VORIDBChildrenInt_var list(Object());
  if (!list) return E_FAIL;
  int position = 0;
  if (FAILED(ConvertVariant(index, position))) return E_FAIL;
  const VORLinkType* linkType = list->GetLinkType(position);
  if (!linkType) return E_FAIL;
  // The name given is the class name of the link type, taken from IsA.
  return SUCCEEDED(VORUnicodeString(linkType->IsA()).ConvertToBSTR(&name)) ? S_OK : E_FAIL;
}
