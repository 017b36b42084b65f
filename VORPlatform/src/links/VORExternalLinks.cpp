// External links, pointed symbols and embedded objects of documents, built on
// the links, targets and embedded files that the document model reads from
// the document file.
#include "VORExternalLinks.h"

#include "VORDictionary.h"
#include "VORDocument.h"
#include "document/VORDocumentModel.h"
#include "VORDocumentServices.h"
#include "VORLoadHooks.h"
#include "VOROleInsertion.h"
#include "VORPointedSymbols.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORSystemServices.h"

#include <unordered_set>

// ---- Identifiers ----------------------------------------------------------------

VORUnicodeString VORDocTypeOfPath(const VORUnicodeString& path) {
  if (const VORDocKind* kind = VORFindDocKind(path)) return kind->type;
  return VORGetFileExtension(path);
}

_SEQUENCE_octet VORMakeLinkIdentifier(const VORUnicodeString& path, const VORUnicodeString& type) {
  VORUnicodeString realPath = path;
  VORGetRealPath(path, realPath);
  return VORMakeName_B(realPath, type.IsEmpty() ? VORDocTypeOfPath(realPath) : type);
}

HRESULT VORGetInfoOnLink(const _SEQUENCE_octet& identifier, VORUnicodeString& path,
                         VORDocument*& target, int& flag, VORDocument* document) {
  path.Clear();
  target = nullptr;
  flag = 0;
  VORUnicodeString stored, type;
  if (FAILED(VORDecodeName_B(identifier, stored, type)) || stored.IsEmpty()) return E_INVALIDARG;
  // A relative target is read from the folder of the document that holds the link.
  bool absolute = stored.StartsWith("/");
  if (!absolute && document && !document->StorageName().IsEmpty()) {
    VORUnicodeString folder, name, joined;
    VORSplitPath(document->StorageName(), folder, name);
    if (SUCCEEDED(VORMakePath(folder, stored, joined))) stored = joined;
  }
  if (FAILED(VORGetRealPath(stored, path))) return E_INVALIDARG;
  VORSession* session =
      document && document->GetSession() ? document->GetSession() : VORSession::GetPtrSession();
  if (session) target = session->FindByStorageName(path);
  flag = target ? 1 : 0;
  return S_OK;
}

HRESULT GetDocTypeFromName_B(const _SEQUENCE_octet& identifier, VORUnicodeString& type) {
  VORUnicodeString path, stored;
  HRESULT hr = VORDecodeName_B(identifier, path, stored);
  if (FAILED(hr)) return hr;
  type = stored;
  return S_OK;
}

namespace {

VORDocument* LoadedDocument(const VORDocument* holder, const VORUnicodeString& path) {
  if (path.IsEmpty()) return nullptr;
  VORSession* session =
      holder && holder->GetSession() ? holder->GetSession() : VORSession::GetPtrSession();
  return session ? session->FindByStorageName(path) : nullptr;
}

// What a link to a file that is not loaded points at: the file, by its
// binary name.
class VORLinkTargetFile : public VORISpecObject {
public:
  explicit VORLinkTargetFile(const VORUnicodeString& path) : _path(path) {}
  const char* IsA() const override { return "VORLinkTargetFile"; }
  HRESULT GetFather(VORISpecObject_var& father) override {
    father = nullptr;
    return S_FALSE;
  }
  HRESULT GetName(_SEQUENCE_octet& name) override {
    name = VORMakeLinkIdentifier(_path);
    return S_OK;
  }
  HRESULT GetDisplayName(VORUnicodeString& name) override {
    name = VORGetFileName(_path);
    return S_OK;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORISpecObject)

private:
  VORUnicodeString _path;
};

// The pointed object of a link to path.
VORBaseUnknown_var PointedObject(const VORDocument* holder, const VORUnicodeString& path) {
  if (path.IsEmpty()) return {};
  if (VORDocument* target = LoadedDocument(holder, path)) {
    if (VORPrdObject* root = target->GetRootProduct())
      return VORBaseUnknown_var(static_cast<VORIProduct*>(root));
    return VORBaseUnknown_var(static_cast<VORIUnload*>(target));
  }
  return VORBaseUnknown_var(static_cast<VORISpecObject*>(new VORLinkTargetFile(path)));
}

// Common part of the link objects: one link of a document, by position. The
// object keeps its document alive.
class VORLinkObjectBase : public VORIExternalLink, public VORIExternalLinkType {
public:
  VORLinkObjectBase(VORDocument* document, std::size_t index)
      : _holder(static_cast<VORIUnload*>(document)), _document(document), _index(index) {}

  HRESULT GetName(VORUnicodeString& name) override {
    const VORDocLink* link = Link();
    if (!link) return E_FAIL;
    name = link->name;
    return S_OK;
  }
  HRESULT GetPointedObject(VORBaseUnknown_var& pointed) override {
    const VORDocLink* link = Link();
    pointed = link ? PointedObject(_document, link->target) : VORBaseUnknown_var();
    return pointed ? S_OK : E_FAIL;
  }
  HRESULT GetIdentifier(_SEQUENCE_octet& identifier) override {
    identifier.clear();
    const VORDocLink* link = Link();
    if (!link) return E_FAIL;
    if (!link->target.IsEmpty() && (!link->deferred || LoadedDocument(_document, link->target)))
      identifier = VORMakeLinkIdentifier(link->target);
    return S_OK;
  }
  HRESULT Resolve(int mode, VORBaseUnknown_var& resolved) override {
    resolved = nullptr;
    const VORDocLink* link = Link();
    if (!link || link->target.IsEmpty()) return E_FAIL;
    if (mode == 2 && !LoadedDocument(_document, link->target)) {
      VORDocument* opened = nullptr;
      HRESULT hr = VORDocumentServices::Open(link->target, opened);
      if (FAILED(hr)) return hr;
    }
    resolved = PointedObject(_document, link->target);
    return resolved ? S_OK : E_FAIL;
  }
  HRESULT GetOwner(VORBaseUnknown_var& owner) override {
    const VORDocLink* link = Link();
    if (!link) {
      owner = nullptr;
      return E_FAIL;
    }
    if (link->owner)
      owner = VORBaseUnknown_var(static_cast<VORIProduct*>(link->owner));
    else
      owner = _holder;
    return S_OK;
  }
  HRESULT GetLinkType(const VORLinkType*& type) override {
    const VORDocLink* link = Link();
    type = link ? link->type : nullptr;
    return type ? S_OK : E_FAIL;
  }

protected:
  const VORDocLink* Link() const {
    const auto& links = _document->GetLinks();
    return _index < links.size() ? &links[_index] : nullptr;
  }
  VORDocument* Document() const { return _document; }
  std::size_t Index() const { return _index; }

private:
  VORBaseUnknown_var _holder;
  VORDocument* _document;
  std::size_t _index;
};

// The identifier-carrying object of a contextual input.
class VORContextualInput : public VORLinkObjectBase {
public:
  using VORLinkObjectBase::VORLinkObjectBase;
  const char* IsA() const override { return "PRDCTXINPUT"; }
  HRESULT GetLinkObject(VORBaseUnknown_var& linkObject) override {
    linkObject = nullptr;
    return S_FALSE;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIExternalLink, VORIExternalLinkType)
};

class VORExternalLinkObject : public VORLinkObjectBase {
public:
  using VORLinkObjectBase::VORLinkObjectBase;
  const char* IsA() const override { return "VORExternalLink"; }
  HRESULT GetLinkObject(VORBaseUnknown_var& linkObject) override {
    linkObject = nullptr;
    const VORDocLink* link = Link();
    if (!link || !link->deferred) return S_FALSE;
    linkObject = VORBaseUnknown_var(
        static_cast<VORIExternalLink*>(new VORContextualInput(Document(), Index())));
    return S_OK;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIExternalLink, VORIExternalLinkType)
};

class VOROleObject : public VORIOleObject {
public:
  VOROleObject(VORBaseUnknown* holder, const VORUnicodeString& path)
      : _holder(holder), _path(path) {}
  const char* IsA() const override { return "VOROleObject"; }
  HRESULT GetLinkedFilePath(VORUnicodeString& path) override {
    path = _path;
    return _path.IsEmpty() ? E_FAIL : S_OK;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIOleObject)

private:
  VORBaseUnknown_var _holder;
  VORUnicodeString _path;
};

// The links, pointed symbols and embedded objects of a document.
class VORDocumentLinks : public VORExtension,
                         public VORIExternalLinks,
                         public VORIPointedSymbols,
                         public VORIOleInsertion {
public:
  explicit VORDocumentLinks(VORBaseUnknown* document) : VORExtension(document) {}
  const char* IsA() const override { return "VORDocumentLinks"; }

  HRESULT GetLinks(VORListValVORBaseUnknown_var& links) override {
    links.RemoveAll();
    VORDocument* document = Document();
    if (!document) return E_FAIL;
    for (std::size_t i = 0; i < document->GetLinks().size(); ++i)
      links.Append(VORBaseUnknown_var(
          static_cast<VORIExternalLink*>(new VORExternalLinkObject(document, i))));
    return S_OK;
  }

  HRESULT GetPointedFileNames(VORListValVORUnicodeString& names) override {
    names.RemoveAll();
    VORDocument* document = Document();
    if (!document) return E_FAIL;
    std::unordered_set<VORUnicodeString> seen;
    for (const VORDocLink& link : document->GetLinks()) {
      // A link into the document itself points at no other file, and a
      // contextual input's target is known only while it is loaded.
      if (link.target.IsEmpty() || link.target == document->StorageName()) continue;
      if (link.deferred && !LoadedDocument(document, link.target)) continue;
      if (seen.insert(link.target).second) names.Append(link.target);
    }
    return S_OK;
  }

  HRESULT GetEmbeddedObjects(VORListValVORBaseUnknown_var& objects) override {
    objects.RemoveAll();
    VORDocument* document = Document();
    if (!document) return E_FAIL;
    for (const VORUnicodeString& path : document->GetEmbeddedFiles())
      objects.Append(VORMakeOleObject(static_cast<VORIUnload*>(document), path));
    return S_OK;
  }

protected:
  VOR_QUERY_OWN(VORExtension, VORIExternalLinks, VORIPointedSymbols, VORIOleInsertion)

private:
  VORDocument* Document() const { return dynamic_cast<VORDocument*>(Object()); }
};

VORBaseUnknown* CreateDocumentLinks(VORBaseUnknown* document) {
  return static_cast<VORIExternalLinks*>(new VORDocumentLinks(document));
}

void Load() {
  VORLateTypes::Declare("VORExternalLink", nullptr);
  VORLateTypes::Declare("PRDCTXINPUT", "VORExternalLink");
  VORLateTypes::Declare("VOROleObject", nullptr);
  for (const VORIID* iid :
       {&VORIExternalLinks::IID(), &VORIPointedSymbols::IID(), &VORIOleInsertion::IID()})
    VORDictionary::Register("VORDocumentLinks", 2, "VORDocument", *iid, &CreateDocumentLinks,
                            nullptr, "VORDocumentLinks");
}
VORPlatformHook hook(72, "document links", &Load, nullptr);

} // namespace

// ---- Embedded objects -------------------------------------------------------------

VORBaseUnknown_var VORMakeOleObject(VORBaseUnknown* holder, const VORUnicodeString& path) {
  return VORBaseUnknown_var(static_cast<VORIOleObject*>(new VOROleObject(holder, path)));
}

HRESULT VORGetOleLinkedFilePath(VORBaseUnknown* object, VORUnicodeString& path) {
  path.Clear();
  VORIOleObject_var ole(object);
  if (!ole) return E_INVALIDARG;
  return ole->GetLinkedFilePath(path);
}
