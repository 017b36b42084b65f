// Children of products: instances, representations and the links of the
// product's document, flattened when components are not exposed.
#include "VORPdiProductChildren.h"

#include "VORDocument.h"

#include "VORDocId.h"
#include "VORDocumentServices.h"
#include "VOREDBChildrenInt.h"
#include "VOREDBItemIntAdapter.h"
#include "VORPdiChildrenList.h"
#include "VORPdiEnvVariableServices.h"
#include "VORPdiFindChildWithLink.h"
#include "VORPdiIsDocValidForTrellan.h"
#include "VORPdiItemResolution.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiServicesLoad.h"
#include "VORPdiStructureRoutines.h"
#include "VORPdiToolsOptionsValues.h"
#include "VORPrdRepresentation.h"
#include "VORProduct.h"

#include <optional>
#include <unordered_map>

namespace {

VORDocument* HoldingDocument(VORBaseUnknown* object) {
  if (!object) return nullptr;
  VORILinkableObject_var linkable(object);
  return linkable ? linkable->GetDocument() : nullptr;
}

// What one children-load generation has learnt already. Inside a scope the
// PDM side asks every item once, but the product routines meet the same
// documents again and again: each product places the same few parts, and
// every component of a document asks for the links of that document. Item
// answers and document links do not change within a generation, so they are
// kept until the generation ends. Handles are held so that an address is
// never taken for another object while an entry is kept.
class GenerationCache {
public:
  struct Links {
    VORBaseUnknown_var document;
    VORIDBChildrenInt_var children;
    VORListValVORBaseUnknown_var owners;
  };

  // The cache of the current generation; null while the children load mode
  // is off (then nothing is kept, and what was kept is dropped).
  static GenerationCache* Current() {
    if (!VOREDBItemIntAdapter::GetChildrenLoadMode()) {
      Drop();
      return nullptr;
    }
    unsigned long long serial = VOREDBItemIntAdapter::GetScopeSerial();
    if (!_instance || _instance->_serial != serial) {
      Drop();
      _instance = new GenerationCache(serial);
    }
    return _instance;
  }
  static void Drop() {
    delete _instance;
    _instance = nullptr;
  }

  std::unordered_map<const VORBaseUnknown*, std::pair<VORBaseUnknown_var, bool>> validity;
  std::unordered_map<const VORDocument*, Links> links;
  // The empty link list of every document without links (made on first use).
  const VORIDBChildrenInt_var& EmptyLinks() {
    if (!_emptyLinks) VOREDBChildrenInt::Create(_emptyLinks);
    return _emptyLinks;
  }
  struct DocumentItem {
    VORIDBItemInt_var item;
    int valid = -1; // the validity test of the item, once made
  };
  std::unordered_map<VORDocument*, DocumentItem> documentItems;

private:
  explicit GenerationCache(unsigned long long serial) : _serial(serial) {}
  unsigned long long _serial;
  VORIDBChildrenInt_var _emptyLinks;
  static inline GenerationCache* _instance = nullptr;
};

void LoadCaches() {}
void UnloadCaches() {
  GenerationCache::Drop();
}
VORPdiServicesHook cachesHook(60, "product structure caches", &LoadCaches, &UnloadCaches);

// The validity test of the items met by one routine call, or by the whole
// generation inside a children-load scope: each item is judged once.
class ValidityCache {
public:
  ValidityCache() : _shared(GenerationCache::Current()) {}
  bool IsValid(const VORIDBItemInt_var& item) {
    if (!item) return false;
    if (_shared) {
      auto [at, added] = _shared->validity.try_emplace(item.Identity());
      if (added)
        at->second = {VORBaseUnknown_var(item), SUCCEEDED(VORPdiIsDocValidForTrellan(item))};
      return at->second.second;
    }
    auto [at, added] = _local.try_emplace(item.Identity(), false);
    if (added) at->second = SUCCEEDED(VORPdiIsDocValidForTrellan(item));
    return at->second;
  }

private:
  GenerationCache* _shared;
  std::unordered_map<const VORBaseUnknown*, bool> _local;
};

// The link children of a document with the owner of each link, as
// VORPdiGetChildren_Doc gives them (duplicates allowed, context links not
// resolved). Inside a children-load scope they are computed once per
// document; the list is then shared and must not be changed.
HRESULT DocumentLinkChildren(VORDocument* document, VORIDBChildrenInt_var& children,
                             VORListValVORBaseUnknown_var& owners) {
  GenerationCache* shared = GenerationCache::Current();
  if (shared) {
    auto found = shared->links.find(document);
    if (found != shared->links.end() && !found->second.document->IsNull()) {
      children = found->second.children;
      owners = found->second.owners;
      return S_OK;
    }
  }
  children = nullptr;
  owners.RemoveAll();
  HRESULT hr = VORPdiGetChildren_Doc(document, children, owners, 1, 0);
  if (FAILED(hr) || !children) return FAILED(hr) ? hr : E_FAIL;
  if (shared) {
    // Most documents have no links: they share one empty list.
    if (children->Size() == 0 && shared->EmptyLinks()) children = shared->EmptyLinks();
    shared->links[document] = {VORBaseUnknown_var(static_cast<VORBaseUnknown*>(document)), children,
                               owners};
  }
  return S_OK;
}

// The items of the documents that instances place: most instances place a
// few documents many times. Kept for the routine call, or for the
// generation inside a children-load scope (a document's item lives as long
// as the document, which the handle keeps).
class DocumentItems {
public:
  using Entry = GenerationCache::DocumentItem;
  DocumentItems() {
    GenerationCache* shared = GenerationCache::Current();
    _items = shared ? &shared->documentItems : &_local;
  }
  Entry& Of(VORDocument* document) {
    auto [at, added] = _items->try_emplace(document);
    if (added) at->second.item = VORIDBItemInt_var(document);
    return at->second;
  }

private:
  std::unordered_map<VORDocument*, Entry>* _items;
  std::unordered_map<VORDocument*, Entry> _local;
};

// The item that a loaded reference stands for: the document of a reference
// that lives in another document, else the reference itself or its document.
// For the item of a document, known points at the remembered validity of that
// item.
VORIDBItemInt_var ReferenceItem(VORBaseUnknown* reference, VORDocument* referenceDocument,
                                VORDocument* productDocument, DocumentItems& documentItems,
                                int*& known) {
  auto ofDocument = [&](VORDocument* document) {
    DocumentItems::Entry& entry = documentItems.Of(document);
    known = &entry.valid;
    return entry.item;
  };
  // A reference in another document stands for that document, whether or
  // not it is an item itself.
  if (productDocument && referenceDocument && referenceDocument != productDocument)
    return ofDocument(referenceDocument);
  VORIDBItemInt_var referenceItem(reference);
  if (referenceItem) return referenceItem;
  if (referenceDocument) return ofDocument(referenceDocument);
  // The reference is a stand-in for a file that is not loaded: its
  // chain of fathers ends at the file, which gives the file's item.
  VORIDBItemInt_var item;
  VORPdiGetDBItemIntFromUnknown(reference, item);
  return item;
}

// The item an instance places; an instance that knows only the path of its
// reference gives the item of that path.
VORIDBItemInt_var ResolveInstance(const VORIAProduct_var& instance, VORDocument* productDocument,
                                  DocumentItems& documentItems, int*& known) {
  known = nullptr;
  VORIDBItemInt_var item;
  VORIAProduct_var reference;
  if (FAILED(instance->get_ReferenceProduct(reference)) || !reference) {
    VORISpecObject_var spec(instance.get());
    VORUnicodeString path;
    if (spec && SUCCEEDED(VORPrdReferencePath(spec.get(), path)))
      VORPdiDBItemFromFullPath(path, item, 1);
    return item;
  }
  return ReferenceItem(reference.get(), HoldingDocument(reference.get()), productDocument,
                       documentItems, known);
}

// The same for an instance of the host's own product objects, which answer
// every question about an instance themselves: no further interface query.
VORIDBItemInt_var ResolveInstance(VORPrdObject* instance, VORDocument* productDocument,
                                  DocumentItems& documentItems, int*& known) {
  known = nullptr;
  VORIDBItemInt_var item;
  VORIProduct_var reference;
  if (FAILED(instance->GetReferenceProduct(reference)) || !reference) {
    VORUnicodeString path;
    if (SUCCEEDED(VORPrdReferencePath(static_cast<VORISpecObject*>(instance), path)))
      VORPdiDBItemFromFullPath(path, item, 1);
    return item;
  }
  // The reference of a host product object is one too; a stand-in reference
  // (not a linkable object) has no document.
  auto* object = static_cast<VORPrdObject*>(reference.get());
  return ReferenceItem(reference.get(), object->GetDocument(), productDocument, documentItems,
                       known);
}

void AddInstances(const VORIProduct_var& product, VORIDBChildrenInt_var& children,
                  const VORLinkType* productLink, ValidityCache& validity) {
  VORIAProduct_var automation(product.get());
  VORIAProducts_var instances;
  if (!automation || FAILED(automation->get_Products(instances)) || !instances) return;
  long count = 0;
  if (FAILED(instances->get_Count(count))) return;
  if (auto* own = dynamic_cast<VOREDBChildrenInt*>(children.get()))
    own->Reserve(static_cast<int>(count));

  VORDocument* productDocument = HoldingDocument(product.get());
  VORIMovable_var productMovable(product.get());
  // Asked once per call, and only when an inactive instance needs it. A value
  // that cannot be read comes back as a negative code: that is not "on".
  std::optional<bool> activeOnly;
  DocumentItems documentItems;

  VORUnicodeString name;
  VORMathTransformation position;
  for (long i = 1; i <= count; ++i) {
    VORIAProduct_var instance;
    if (FAILED(instances->Item(VORVariant(i), instance)) || !instance) continue;
    // The one query of the instance: a host product object answers the rest.
    VORVar<VORPrdObject> object(instance.get());
    int* known = nullptr;
    VORIDBItemInt_var item =
        object ? ResolveInstance(object.get(), productDocument, documentItems, known)
               : ResolveInstance(instance, productDocument, documentItems, known);
    if (!item || !productLink) continue;
    if (known && *known < 0) *known = validity.IsValid(item) ? 1 : 0;
    if (known ? *known == 0 : !validity.IsValid(item)) continue;

    VORPdiPerfoInstance timer("ComputingInstances", "VORPdiGetChildren_ASMProduct");
    VORIProduct_var instanceProduct;
    VORIPrdGhost_var ghost;
    VORIMovable_var movable;
    if (object) {
      // What the queries would give: every interface, the activity only for
      // an instance.
      instanceProduct = static_cast<VORIProduct*>(object.get());
      if (object->GetRole() == VORPrdObject::Role::Instance)
        ghost = static_cast<VORIPrdGhost*>(object.get());
      movable = static_cast<VORIMovable*>(object.get());
    } else {
      instanceProduct = VORIProduct_var(instance.get());
      ghost = VORIPrdGhost_var(instance.get());
      movable = VORIMovable_var(instance.get());
    }
    name.Clear();
    bool nameFailed = !instanceProduct || FAILED(instanceProduct->GetPrdInstanceName(name));
    int quantity = 1;
    int active = 1;
    if (ghost && SUCCEEDED(ghost->IsActive(active)) && !active) {
      if (!activeOnly) activeOnly = VORPdiToolsOptionsValues::QuantityIsActiveOnly() > 0;
      if (*activeOnly) quantity = 0;
    }
    if (nameFailed || !movable || FAILED(movable->GetPosition(position, productMovable.get()))) {
      children->AddChild(item, productLink);
      continue;
    }
    children->AddChild(item, productLink, name, position, quantity);
  }
}

void AddRepresentations(const VORIProduct_var& product, VORIDBChildrenInt_var& children,
                        const VORLinkType* productLink, ValidityCache& validity) {
  VORIProductRep_var bag = GetBagOfReps(product, 0, 1, 0);
  if (!bag) return;
  VORListValVORBaseUnknown_var representations;
  if (FAILED(bag->GetRepresentations(representations))) return;
  std::optional<bool> withInstanceInfo;
  for (const VORBaseUnknown_var& object : representations) {
    VORIPrdRepresentation_var representation(object);
    if (!representation) continue;
    VORUnicodeString representationName;
    representation->GetName(representationName);
    VORListValVORBaseUnknown_var associated;
    VORListValVORUnicodeString names;
    if (FAILED(representation->GetAssociatedObjects(associated, names))) continue;
    for (const VORBaseUnknown_var& candidate : associated) {
      if (!candidate) continue;
      VORIDocId_var identifier(candidate);
      if (!identifier) continue;
      VORIDBItemInt_var item;
      VORDocument* document = nullptr;
      if (SUCCEEDED(VORDocumentServices::GetDocumentInSession(identifier.get(), document)) &&
          document) {
        item = VORIDBItemInt_var(document);
      } else {
        VORUnicodeString text;
        if (SUCCEEDED(identifier->GetIdentifier(text)) && !text.IsEmpty())
          VORPdiDBItemFromFullPath(text, item, 1);
      }
      if (!item || !productLink || !validity.IsValid(item)) continue;
      if (!withInstanceInfo)
        withInstanceInfo = VORPdiEnvVariableServices::SaveInstanceInfoOnRep() == 1;
      if (*withInstanceInfo)
        children->AddChild(item, productLink, representationName, VORMathTransformation(), 1);
      else
        children->AddChild(item, productLink);
    }
  }
}

// The items already collected, with the position of each one's first entry:
// the hashed form of Locate on the items list.
class ItemPositions {
public:
  explicit ItemPositions(const VORListValVORBaseUnknown_var& items) {
    for (int i = 1; i <= items.Size(); ++i)
      Note(items[i], i);
  }
  int Locate(const VORBaseUnknown_var& item) const {
    auto found = _first.find(item.Identity());
    return found == _first.end() ? 0 : found->second;
  }
  void Note(const VORBaseUnknown_var& item, int position) {
    if (item) _first.try_emplace(item.Identity(), position);
  }

private:
  std::unordered_map<const VORBaseUnknown*, int> _first;
};

// The components placed inside document, starting from a product whose
// children list is known (fresh) or computed here.
void CollectInternal(const VORIProduct_var& product, VORDocument* document,
                     VORListValVORBaseUnknown_var& items, VORListPtrVORLinkType& linkTypes,
                     ItemPositions& positions, bool skipFirstLevel,
                     VORIDBChildrenInt_var fresh = nullptr) {
  if (!fresh) {
    if (FAILED(VORPdiGetChildren_ASMProduct(product, fresh)) || !fresh) return;
  }
  int size = fresh->Size();
  for (int i = 1; i <= size; ++i) {
    VORIDBItemInt_var child;
    if (FAILED(fresh->GetChild(i, child)) || !child) continue;
    VORBaseUnknown_var key(child);
    if (positions.Locate(key)) continue;
    if (!skipFirstLevel) {
      items.Append(key);
      linkTypes.Append(fresh->GetLinkType(i));
      positions.Note(key, items.Size());
    }
    if (child->GetDocument() != document) continue;
    VORIProduct_var childProduct(child);
    if (!childProduct) continue;
    // A component's item computes its children with the product routine and
    // keeps them inside a children-load scope: asking it analyses each
    // component once.
    VORIDBChildrenInt_var childChildren;
    if (child->IsRoot() == 0 && (FAILED(child->GetChildren(childChildren)) || !childChildren))
      continue;
    CollectInternal(childProduct, document, items, linkTypes, positions, false, childChildren);
  }
}

// The entries that the flattening keeps, copied into a new list: removing
// many entries one by one would move the whole list each time.
void RemovePositions(VORIDBChildrenInt_var& children, const VORRawCollint& replaced) {
  constexpr int kOneByOne = 16;
  if (replaced.Size() <= kOneByOne) {
    for (int k = replaced.Size(); k >= 1; --k)
      children->RemovePosition(replaced[k]);
    return;
  }
  VORIDBChildrenInt_var kept;
  if (FAILED(VOREDBChildrenInt::Create(kept)) || !kept) {
    for (int k = replaced.Size(); k >= 1; --k)
      children->RemovePosition(replaced[k]);
    return;
  }
  int size = children->Size();
  int next = 1; // the next replaced position, in increasing order
  for (int i = 1; i <= size; ++i) {
    if (next <= replaced.Size() && replaced[next] == i) {
      ++next;
      continue;
    }
    VORIDBItemInt_var child;
    children->GetChild(i, child);
    const VORLinkType* linkType = children->GetLinkType(i);
    if (const VORMathTransformation* position = children->GetPosition(i))
      kept->AddChild(child, linkType, children->GetInstanceName(i), *position,
                     children->GetQuantity(i));
    else
      kept->AddChild(child, linkType);
  }
  std::int16_t flag = children->GetFlag();
  children->RemoveAll();
  children->AppendChildren(kept);
  children->SetFlag(flag);
}

// A document link belongs to a product when its owner (entry j of the owners
// list, in step with the link children) is unknown or is that product.
bool LinkBelongsTo(const VORListValVORBaseUnknown_var& owners, int j,
                   const VORIProduct_var& product) {
  VORIProduct_var owner;
  if (j <= owners.Size()) owner = VORIProduct_var(owners[j]);
  return !owner || owner == product;
}

} // namespace

HRESULT VORPdiGetChildren_ASMProduct(const VORIProduct_var& product,
                                     VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("GetChildren", "VORPdiGetChildren_ASMProduct");
  if (!product) return E_FAIL;
  if (!VORPdiEnsureChildrenList(children)) return E_FAIL;

  const VORLinkType* productLink = VORLinkTypeServices::GetProduct();
  ValidityCache validity;
  AddInstances(product, children, productLink, validity);
  AddRepresentations(product, children, productLink, validity);
  if (FAILED(VORPdiGetExternallyLinkedChildren(product, children))) return E_FAIL;
  if (VOREDBItemIntAdapter::GetExposeModeComponent() == 0)
    VORPdiGetChildren_ReplaceExposed(children);
  return S_OK;
}

HRESULT VORPdiGetExternallyLinkedChildren(const VORIProduct_var& product,
                                          VORIDBChildrenInt_var& children) {
  short improved = VORPdiEnvVariableServices::IsImprovedLinkManagementActivated();
  if (improved != 2 && !(improved == 1 && VOREDBItemIntAdapter::GetExposeModeComponent() != 0))
    return S_OK;

  VORPdiPerfoInstance timer("GetChildren",
                            "VORPdiGetChildren_ASMProduct | VORPdiGetExternallyLinkedChildren");
  if (!product) return E_FAIL;
  if (!VORPdiEnsureChildrenList(children)) return E_FAIL;
  VORDocument* document = HoldingDocument(product.get());
  if (!document) return E_FAIL;

  VORIDBChildrenInt_var linked;
  VORListValVORBaseUnknown_var owners;
  if (FAILED(DocumentLinkChildren(document, linked, owners))) return E_FAIL;

  int size = linked->Size();
  for (int j = 1; j <= size; ++j) {
    VORIDBItemInt_var child;
    linked->GetChild(j, child);
    const VORLinkType* linkType = linked->GetLinkType(j);
    if (!child || !linkType) continue;
    if (!LinkBelongsTo(owners, j, product)) continue;
    if (VORPdiFindChildWithLink::FindItem(children, child, linkType) != 0) continue;
    if (FAILED(VORPdiIsDocValidForTrellan(child))) continue;
    children->AddChild(child, linkType);
  }
  return S_OK;
}

HRESULT VORPdiCollectInternalComponents(const VORIProduct_var& product, VORDocument* document,
                                        VORListValVORBaseUnknown_var& items,
                                        VORListPtrVORLinkType& linkTypes, bool skipFirstLevel) {
  if (!product || !document) return E_FAIL;
  ItemPositions positions(items);
  CollectInternal(product, document, items, linkTypes, positions, skipFirstLevel);
  return S_OK;
}

HRESULT VORPdiGetChildren_RootProduct(const VORIProduct_var& rootProduct,
                                      VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("GetChildren", "VORPdiGetChildren_RootProduct");
  if (!rootProduct) return E_FAIL;
  if (!VORPdiEnsureChildrenList(children)) return E_FAIL;

  // A list that was empty holds, after the product routine, exactly the
  // product's own children: the component collection starts from it instead
  // of computing them a second time.
  bool startedEmpty = children->Size() == 0;
  if (FAILED(VORPdiGetChildren_ASMProduct(rootProduct, children))) return E_FAIL;
  VORDocument* document = HoldingDocument(rootProduct.get());
  if (!document) return E_FAIL;

  short improved = VORPdiEnvVariableServices::IsImprovedLinkManagementActivated();
  VORListValVORBaseUnknown_var items;
  VORListPtrVORLinkType linkTypes;
  ItemPositions positions(items);
  CollectInternal(rootProduct, document, items, linkTypes, positions, improved != 0,
                  startedEmpty ? children : nullptr);

  // Without improved link management the owners are not looked at (the
  // document routine then gives none).
  short improved2 = VORPdiEnvVariableServices::IsImprovedLinkManagementActivated();
  VORIDBChildrenInt_var linked;
  VORListValVORBaseUnknown_var owners;
  if (FAILED(DocumentLinkChildren(document, linked, owners))) return E_FAIL;

  int size = linked->Size();
  for (int j = 1; j <= size; ++j) {
    VORIDBItemInt_var child;
    linked->GetChild(j, child);
    if (!child) continue;
    const VORLinkType* linkType = linked->GetLinkType(j);
    int at = positions.Locate(VORBaseUnknown_var(child));
    if (improved2 == 0) {
      if (at == 0 && linkType && SUCCEEDED(VORPdiIsDocValidForTrellan(child)))
        children->AddChild(child, linkType);
      continue;
    }
    if (!linkType) continue;
    if (!LinkBelongsTo(owners, j, rootProduct)) continue;
    if (VORPdiFindChildWithLink::FindItem(children, child, linkType) != 0) continue;
    if (at != 0 && linkTypes[at] == linkType) continue;
    if (FAILED(VORPdiIsDocValidForTrellan(child))) continue;
    children->AddChild(child, linkType);
  }

  if (VOREDBItemIntAdapter::GetExposeModeComponent() == 0)
    VORPdiGetChildren_ReplaceExposed(children);
  return S_OK;
}

HRESULT VORPdiGetChildren_ReplaceExposed(VORIDBChildrenInt_var& children) {
  if (!children) return S_OK;
  VORRawCollint replaced;
  int start = 1;
  for (;;) {
    int n = children->Size();
    int next = 0;
    for (int i = start; i <= n; ++i) {
      VORIDBItemInt_var child;
      if (FAILED(children->GetChild(i, child)) || !child || child->IsRoot() != 0) continue;
      next = n + 1;
      replaced.Append(i);
      VORIDBChildrenInt_var grandChildren;
      if (FAILED(child->GetChildren(grandChildren)) || !grandChildren) continue;

      VORPdiPerfoInstance timer("ComputingInstances", "VORPdiGetChildren_ReplaceExposed");
      const VORMathTransformation* stored = children->GetPosition(i);
      if (!stored) {
        children->AppendChildren(grandChildren);
        continue;
      }
      // Copies: adding entries may move what the list holds.
      VORMathTransformation position = *stored;
      VORUnicodeString name = children->GetInstanceName(i);
      int quantity = children->GetQuantity(i);
      int size = grandChildren->Size();
      for (int j = 1; j <= size; ++j) {
        VORIDBItemInt_var grandChild;
        grandChildren->GetChild(j, grandChild);
        const VORLinkType* linkType = grandChildren->GetLinkType(j);
        if (!grandChild || !linkType) continue;
        const VORMathTransformation* inner = grandChildren->GetPosition(j);
        if (!inner) {
          children->AddChild(grandChild, linkType);
          continue;
        }
        children->AddChild(grandChild, linkType, name + ":" + grandChildren->GetInstanceName(j),
                           position * *inner, grandChildren->GetQuantity(j) * quantity);
      }
    }
    if (next == 0) break;
    start = next;
  }
  RemovePositions(children, replaced);
  return S_OK;
}
