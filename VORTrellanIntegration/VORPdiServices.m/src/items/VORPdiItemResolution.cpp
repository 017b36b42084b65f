/*
 * Turns what a caller has (a path, a host object, or a path with a UUID) into an item. Loaded
 * documents are preferred, and VORPdiItemManager supplies items for files that are not loaded. The
 * search by path and UUID builds on the search by path, then looks through the items inside
 * documents, since one document can hold several. Two listing functions serve these searches: one
 * collects a document's items, the other finds the session's documents by file name.
 */
#include "VORPdiItemResolution.h"

#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORFenwickDocId.h"
#include "VORPdiIsDocValidForTrellan.h"
#include "VORPdiItemManager.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiWholeTree.h"
#include "VORProduct.h"
#include "VORSequenceOctet.h"
#include "VORSession.h"
#include "VORSystemServices.h"

namespace {

// The item of a loaded document, or null.
VORIDBItemInt_var DocumentItem(VORDocument* document) {
  return VORIDBItemInt_var(document);
}

// Queries object for iid into out: the query's own code when it fails,
// 0x80004005 when it yields nothing.
template <class I> HRESULT Query(VORBaseUnknown* object, VORVar<I>& out) {
  void* found = nullptr;
  HRESULT hr = object->QueryInterface(I::IID(), &found);
  if (FAILED(hr)) return hr;
  if (!found) return E_FAIL;
  // Adopt takes over the reference that QueryInterface already counted; a plain assignment would
  // count it twice.
  out = VORVar<I>::Adopt(static_cast<I*>(found));
  return S_OK;
}

// The first item of the document whose UUID is uuid.
VORIDBItemInt_var FindInDocument(VORDocument* document, const VORUnicodeString& uuid) {
  VORListValVORBaseUnknown_var items;
  // The result code is not needed: if collecting fails, the loop sees only what reached the list,
  // and an empty list gives a null item.
  VORPdiGetAllDBItemOfDocument(document, items);
  for (const VORBaseUnknown_var& entry : items) {
    VORIDBItemInt_var item(entry);
    if (item && item->GetUUID() == uuid) return item;
  }
  return {};
}

} // namespace

// Tries the sources in a fixed order and stops at the first item. When create is not 1, the file
// and unreachable tables answer only from what they already hold, and the document environment
// answers nothing.
HRESULT VORPdiDBItemFromFullPath(const VORUnicodeString& path, VORIDBItemInt_var& item,
                                 unsigned char create) {
  item = nullptr;
  if (path.IsEmpty()) return E_FAIL;
  VORUnicodeString realPath;
  if (FAILED(VORGetRealPath(path, realPath, 0)) || realPath.IsEmpty()) return E_FAIL;

  // A loaded document first, by its storage name, then by its identifier.
  VORDocument* document = nullptr;
  // A document found here may still have no item; the search then goes on instead of failing.
  if (SUCCEEDED(VORDocumentServices::GetDocumentInSession(realPath, document)) && document) {
    item = DocumentItem(document);
    if (item) return S_OK;
  }
  VORUnicodeString identifier;
  if (SUCCEEDED(VORFenwickDocId::ComputeIdentifier(realPath, identifier)) && !identifier.IsEmpty())
    if (VORSession* session = VORSession::GetPtrSession())
      if ((document = session->FindByIdentifier(identifier))) {
        item = DocumentItem(document);
        if (item) return S_OK;
      }

  // Then the items of files that are not loaded.
  if (SUCCEEDED(VORPdiItemManager::GetFileDescriptor(realPath, item, create)) && item) return S_OK;
  // Cleared between attempts, so that a handle left by one source is not taken for the answer of
  // the next.
  item = nullptr;
  if (SUCCEEDED(VORPdiItemManager::GetDocDescriptor(realPath, item, create)) && item) return S_OK;
  item = nullptr;
  // Last on purpose: with create at 1 it makes an item for a path that merely resolves, which
  // would hide the better answers above.
  if (SUCCEEDED(VORPdiItemManager::GetUnreachable(realPath, item, create)) && item) return S_OK;
  item = nullptr;
  return E_FAIL;
}

// Maps a host object to the object that carries its item, then queries that. The caller's item is
// assigned only on success, so a failure leaves it as it was.
HRESULT VORPdiGetDBItemIntFromUnknown(VORBaseUnknown* object, VORIDBItemInt_var& item) {
  if (!object) return E_FAIL;
  VORBaseUnknown* impl = object->GetImpl();
  if (!impl) return E_FAIL;

  VORBaseUnknown_var target;
  VORIDBItemInt_var found;
  if (impl->IsAKindOf("MechanicalPart") || impl->IsAKindOf("DrwDrawing")) {
    // A document's own feature stands for the document.
    VORILinkableObject_var linkable;
    if (HRESULT hr = Query(impl, linkable); FAILED(hr)) return hr;
    VORDocument* document = linkable->GetDocument();
    if (!document) return E_FAIL;
    target = VORBaseUnknown_var(static_cast<VORBaseUnknown*>(document));
  } else if (impl->IsAKindOf("ASMPRODUCT")) {
    VORIProduct_var product;
    if (HRESULT hr = Query(impl, product); FAILED(hr)) return hr;
    VORIProduct_var reference;
    // Every instance of a product leads to the same reference, so all of them yield the same item.
    product->GetReferenceProduct(reference);
    VORILinkableObject_var linkable(reference.get());
    if (linkable) {
      VORDocument* document = linkable->GetDocument();
      if (!document) return E_FAIL;
      VORIProduct_var root = PrdGiveDocRootProduct(document);
      if (!root) return E_FAIL;
      // A document's root product is the document; any other reference is a
      // component that lives inside its document.
      if (root == reference)
        target = VORBaseUnknown_var(static_cast<VORBaseUnknown*>(document));
      else
        target = VORBaseUnknown_var(reference);
    } else {
      // The reference is not loaded: the top of the specification object chain names
      // its file.
      VORISpecObject_var spec;
      if (HRESULT hr = Query(impl, spec); FAILED(hr)) return hr;
      // Bounded, so that a broken chain cannot hold the session.
      VORISpecObject_var father;
      // Climbs until there is no father, a call fails, or 10000 steps are done. The handle is
      // emptied after each step so that an old father is not read as a new one.
      for (int depth = 0; depth < 10000 && SUCCEEDED(spec->GetFather(father)) && father; ++depth) {
        spec = father;
        father = nullptr;
      }
      _SEQUENCE_octet name;
      VORUnicodeString file;
      if (FAILED(spec->GetName(name)) || FAILED(GetFileFromName_B(name, file))) return E_FAIL;
      // The result codes are ignored because found alone decides: the file on disk is tried first,
      // then the document environment.
      VORPdiItemManager::GetFileDescriptor(file, found, 1);
      if (!found) VORPdiItemManager::GetDocDescriptor(file, found, 1);
      if (!found) return E_FAIL;
      item = found;
      return S_OK;
    }
  } else {
    target = VORBaseUnknown_var(object);
  }

  // Host objects with no item interface end here with the query's own error code.
  if (HRESULT hr = Query(target.get(), found); FAILED(hr)) return hr;
  item = found;
  return S_OK;
}

// Three attempts, from the most exact to the widest: a session document by file name and UUID, the
// item at the path, then every valid session document with the same file name.
HRESULT VORPdiGetDBItemFromNameAndUUID(const VORUnicodeString& path, const VORUnicodeString& uuid,
                                       VORIDBItemInt_var& item) {
  VORPdiPerfoInstance timer("Misc", "VORPdiGetDBItemFromNameAndUUID");
  VORUnicodeString realPath, fileName;
  bool resolved = SUCCEEDED(VORGetRealPath(path, realPath, 0)) && !realPath.IsEmpty();
  if (resolved) fileName = VORGetFileName(realPath);

  VORUuid parsed;
  // A UUID that does not parse skips only this attempt; the later ones compare it as text.
  if (!uuid.IsEmpty() && resolved && SUCCEEDED(VORUuid::Parse(uuid, parsed))) {
    VORDocument* document = nullptr;
    if (SUCCEEDED(VORDocumentServices::GetDocumentInSession(fileName, parsed, document)) &&
        document) {
      if (VORIDBItemInt_var found = DocumentItem(document)) {
        item = found;
        return S_OK;
      }
    }
  }

  VORIDBItemInt_var byPath;
  VORPdiDBItemFromFullPath(path, byPath, 1);
  if (byPath) {
    // The path leads to the document's item, but the UUID may belong to a component or sheet
    // inside it, so the document's items are searched first.
    if (VORDocument* document = byPath->GetDocument())
      if (VORIDBItemInt_var found = FindInDocument(document, uuid)) {
        item = found;
        return S_OK;
      }
    // Items of files that are not loaded have no document to search, so their own UUID is
    // compared.
    if (byPath->GetUUID() == uuid) {
      item = byPath;
      return S_OK;
    }
  }

  // Catches a loaded document of the same file name stored in another folder.
  VORListPtrVORDocument documents;
  VORPdiGetAllDocsFromShortName(fileName, documents);
  for (VORDocument* document : documents)
    if (VORIDBItemInt_var found = FindInDocument(document, uuid)) {
      item = found;
      return S_OK;
    }
  item = nullptr;
  return E_FAIL;
}

HRESULT VORPdiGetAllDBItemOfDocument(const VORDocument* document,
                                     VORListValVORBaseUnknown_var& items) {
  VORPdiPerfoInstance timer("Misc", "VORPdiGetAllDBItemOfDocument");
  if (!document) return E_FAIL;
  // The item interface is queried from a non-const document, hence the cast.
  VORDocument* target = const_cast<VORDocument*>(document);
  VORIDBItemInt_var item = DocumentItem(target);
  if (!item) return E_FAIL;
  return VORPdiCollectDocumentItems(target, item, items);
}

HRESULT VORPdiGetAllDocsFromShortName(const VORUnicodeString& fileName,
                                      VORListPtrVORDocument& documents) {
  VORPdiPerfoInstance timer("Misc", "VORPdiGetAllDocsFromShortName");
  // The list is emptied first, so having no session gives S_OK with an empty list, not leftovers
  // from the caller.
  documents.RemoveAll();
  VORSession* session = VORSession::GetPtrSession();
  if (!session) return S_OK;
  for (VORDocument* document : session->GetListOfDocuments()) {
    if (!document || FAILED(VORPdiIsDocValidForTrellan(document))) continue;
    VORIDBItemInt_var item = DocumentItem(document);
    if (!item) continue;
    // Compares only the last part of the path, so /a/x.ext and /b/x.ext both match x.ext.
    if (VORGetFileName(item->GetRealFullName()) == fileName) documents.Append(document);
  }
  return S_OK;
}

HRESULT VORPdiGetBRASKEnvironment(VORUnicodeString& name) {
  // Cleared before the lookup, so on E_FAIL the caller gets an empty name and not its old one.
  name.Clear();
  VORUnicodeString value = VORGetOEMEnvironment();
  if (value.IsEmpty()) return E_FAIL;
  name = value;
  return S_OK;
}
