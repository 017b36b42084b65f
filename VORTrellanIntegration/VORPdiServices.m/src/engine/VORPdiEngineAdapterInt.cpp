/*
 * Turns what the user has selected or opened into VORIDBItemInt handles. The selection queries
 * read the current editor's CSO and climb each selected path, passing every object met to
 * GetDBItemIntFromPathElement until one yields an item. When the selection gives nothing,
 * GetCurrentItem and GetCurrentDocsAsItems fall back on a document. The two conversions at the end
 * start from an object or a full path instead and need no editor. No state is kept between calls,
 * so each answer reflects the editor at that moment.
 */
#include "VORPdiEngineAdapterInt.h"

#include "VORDocument.h"
#include "VORDrawing.h"
#include "VOREDBItemIntAdapter.h"
#include "VORFrmEditor.h"
#include "VORPdiItemManager.h"
#include "VORPdiItemResolution.h"
#include "VORProduct.h"
#include "VORSelection.h"
#include "VORSequenceOctet.h"
#include "VORSystemServices.h"

namespace {

// The editor's document, or the active one when the editor shows another.
VORDocument* ActiveDocument(VORFrmEditor* editor) {
  VORDocument* document = editor->GetDocument();
  VORDocument* active = nullptr;
  // When the check says no, active replaces the editor's document even if it is still null, so
  // callers must expect a null result.
  if (!IsActiveDocument(editor, document, active)) document = active;
  return document;
}

// The item that a selected path stands for: from its leaf towards its root
// until an object stands for one (only the leaf with onlyLeaf).
using PathItem = HRESULT (*)(VORBaseUnknown*, VORIDBItemInt_var&);

VORIDBItemInt_var ItemOfPath(VORPathElement* path, bool onlyLeaf, PathItem itemOf) {
  VORIDBItemInt_var item;
  path->InitToLeafElement();
  for (VORBaseUnknown* object = path->NextFatherElement(); object;
       object = path->NextFatherElement()) {
    itemOf(object, item);
    // With onlyLeaf the loop ends after the first object, whether or not it gave an item.
    if (item || onlyLeaf) break;
  }
  return item;
}

VORIDBItemInt_var DocumentItem(VORDocument* document) {
  return document ? VORIDBItemInt_var(document) : VORIDBItemInt_var();
}

} // namespace

VORPdiEngineAdapterInt::~VORPdiEngineAdapterInt() = default;

// Returns S_OK on every path, so callers must test item rather than the result to learn whether
// the object stands for something.
HRESULT VORPdiEngineAdapterInt::GetDBItemIntFromPathElement(VORBaseUnknown* object,
                                                            VORIDBItemInt_var& item) {
  item = nullptr;
  if (!object) return S_OK;
  VORIDBItemInt_var own(object);
  bool product = object->GetImpl()->IsAKindOf("ASMPRODUCT");
  // A product instance has no item of its own (the component item serves
  // only reference products); it still stands for what it instantiates.
  if (!own && !product) return S_OK;
  if (!product) {
    // A linkable object is represented by its document, even where it has an item of its own; with
    // no document the answer is empty. Only objects that are not linkable answer with their own
    // item.
    VORILinkableObject_var linkable(object);
    VORDocument* document = linkable ? linkable->GetDocument() : nullptr;
    item = linkable ? DocumentItem(document) : own;
    return S_OK;
  }
  // From here on the instance's own item, possibly empty, is the fallback that each early return
  // leaves in place.
  item = own;
  VORIProduct_var component(object);
  VORIProduct_var reference;
  if (!component || FAILED(component->GetReferenceProduct(reference)) || !reference) return S_OK;
  if (VORILinkableObject_var linkable = VORILinkableObject_var(reference)) {
    VORDocument* document = linkable->GetDocument();
    VORIProduct_var root = PrdGiveDocRootProduct(document);
    if (!document || !root) return S_OK;
    // A reference that is the root of its document stands for the whole document. One that sits
    // below another root, such as a component defined inside an assembly's document, keeps its own
    // item, since the document's item would name the assembly.
    item = root == reference ? DocumentItem(document) : VORIDBItemInt_var(reference);
    return S_OK;
  }
  // A reference that is not loaded: the file its chain of products ends at.
  VORISpecObject_var spec(object);
  if (!spec) return S_OK;
  VORISpecObject_var top = spec;
  // Climbs until GetFather fails or gives nothing. The exchange empties father, so each call
  // starts with a null handle and top ends as the last object reached.
  for (VORISpecObject_var father; SUCCEEDED(top->GetFather(father)) && father;)
    top = std::exchange(father, nullptr);
  _SEQUENCE_octet name;
  VORUnicodeString file;
  if (FAILED(top->GetName(name)) || FAILED(GetFileFromName_B(name, file))) return S_OK;
  VORIDBItemInt_var descriptor;
  VORPdiItemManager::GetFileDescriptor(file, descriptor, 1);
  // The document descriptor is asked for only when the file descriptor lookup found nothing; if
  // both come back empty, item keeps the fallback set above.
  if (!descriptor) VORPdiItemManager::GetDocDescriptor(file, descriptor, 1);
  if (descriptor) item = descriptor;
  return S_OK;
}

// Returns the number of selected elements, not of items added: with three selected and one that
// stands for nothing, it returns 3 and appends 2. Items are appended from the last selected to the
// first, without removing duplicates.
int VORPdiEngineAdapterInt::GetCurrentItemsExcludeParents(VORListValVORBaseUnknown_var& items,
                                                          unsigned char excludeParents) {
  VORFrmEditor* editor = VORFrmEditor::GetCurrentEditor();
  VORCSO* cso = editor ? editor->GetCSO() : nullptr;
  if (!cso) return 0;
  int count = cso->GetSize();
  for (int k = count; k >= 1; --k) {
    VORPathElement_var path(cso->GetElement(k));
    if (!path) continue;
    VORIDBItemInt_var item =
        ItemOfPath(path.get(), excludeParents != 0, &GetDBItemIntFromPathElement);
    if (item) items.Append(VORBaseUnknown_var(item));
  }
  return count;
}

void VORPdiEngineAdapterInt::GetCurrentItems(VORListValVORBaseUnknown_var& items) {
  GetCurrentItemsExcludeParents(items, 0);
}

void VORPdiEngineAdapterInt::GetCurrentItem(VORIDBItemInt_var& item) {
  item = nullptr;
  VORFrmEditor* editor = VORFrmEditor::GetCurrentEditor();
  if (!editor) return;
  VORCSO* cso = editor->GetCSO();
  if (cso && cso->GetSize() >= 1) {
    // CSO positions start at 1, so the element at GetSize() is the last one.
    VORPathElement_var path(cso->GetElement(cso->GetSize()));
    if (path) item = ItemOfPath(path.get(), false, &GetDBItemIntFromPathElement);
  }
  if (!item) item = DocumentItem(ActiveDocument(editor));
}

// Unlike GetCurrentItem, this leaves item as the caller passed it when there is no editor or no
// usable document.
void VORPdiEngineAdapterInt::GetCurrentDocAsItem(VORIDBItemInt_var& item) {
  VORFrmEditor* editor = VORFrmEditor::GetCurrentEditor();
  if (!editor) return;
  VORDocument* document = ActiveDocument(editor);
  if (document && !document->IsNull()) item = DocumentItem(document);
}

void VORPdiEngineAdapterInt::GetCurrentDocsAsItems(VORListPtrVORDocument& documents) {
  VORFrmEditor* editor = VORFrmEditor::GetCurrentEditor();
  if (!editor) return;
  VORListValVORBaseUnknown_var selected;
  GetCurrentItemsExcludeParents(selected, 0);
  // Tests the items found, not the selection itself: selected elements that stand for nothing also
  // lead to the active document.
  if (selected.Size() == 0) {
    if (VORDocument* document = ActiveDocument(editor)) {
      bool unreadable = false;
      // Only a saved document must have a physical path that can be resolved and a file that can
      // be queried; an unsaved one is accepted without asking the disk.
      if (document->IsSaved()) {
        VORUnicodeString path;
        unreadable = FAILED(VORPdjGetPhysicalPath(document, path)) || FAILED(VORFileStat(path));
      }
      if (!unreadable) documents.Append(document);
    }
  }
  for (const VORBaseUnknown_var& unknown : selected) {
    VORIDBItemInt_var item(unknown);
    VORDocument* document = item ? item->GetDocument() : nullptr;
    // Locate gives 0 for an absent document, so several selected items of one document add it
    // once.
    if (document && documents.Locate(document) == 0) documents.Append(document);
  }
  if (documents.Size() == 0) {
    // Reached when the steps above added nothing and the caller's list was empty. It takes the
    // editor's own document, not the active one, and leaves out a VORProduct, so the list can stay
    // empty.
    VORDocument* document = editor->GetDocument();
    if (document && document->GetType() != "VORProduct" && documents.Locate(document) == 0)
      documents.Append(document);
  }
}

HRESULT VORPdiEngineAdapterInt::GetPdiDBItemIntFromVORBaseUnknown(VORBaseUnknown_var& object,
                                                                  VORIDBItemInt_var& item) {
  if (!object) return E_FAIL;
  // Documents and sheets answer for themselves; anything else must be a product, which answers
  // through its reference.
  if (VORVar<VORDocument>(object.get()) || VORVar<VORISheet>(object.get())) {
    item = VORIDBItemInt_var(object);
    return item ? S_OK : E_FAIL;
  }
  VORIProduct_var product(object);
  if (!product) return E_FAIL;
  VORIProduct_var reference;
  if (FAILED(product->GetReferenceProduct(reference)) || !reference) return E_FAIL;
  item = VORIDBItemInt_var(reference);
  // The reference's own item comes first here, and its document serves only when there is none.
  if (!item) {
    VORILinkableObject_var linkable(reference);
    item = DocumentItem(linkable ? linkable->GetDocument() : nullptr);
  }
  return item ? S_OK : E_FAIL;
}

HRESULT VORPdiEngineAdapterInt::GetPdiDBItemIntFromVORUnicodeString(const VORUnicodeString& path,
                                                                    VORIDBItemInt_var& item) {
  item = nullptr;
  HRESULT hr = VORPdiDBItemFromFullPath(path, item, 1);
  // A lookup that succeeds without giving an item counts as a failure, so S_OK guarantees a
  // non-null item.
  return SUCCEEDED(hr) && item ? S_OK : E_FAIL;
}
