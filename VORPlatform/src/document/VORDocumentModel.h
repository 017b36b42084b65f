// Private to the platform: what a document holds beyond its own flags, the
// document kinds by extension, and the objects a document owns.
#pragma once

#include "VORDocument.h"
#include "VORDrawing.h"
#include "VORGeometry.h"
#include "VORProduct.h"
#include "VORSharedText.h"

#include <string>
#include <unordered_map>
#include <vector>

// A document kind: the extension (lower case) that tells it, its late type, and
// whether its file is a JSON document file (the others are read as opaque
// files: they have no content the host models).
struct VORDocKind {
  const char* extension;
  const char* type;
  bool json;
};

// The kind of a path's extension (compared without case), or null.
const VORDocKind* VORFindDocKind(const VORUnicodeString& path);
// The late types of every document kind, with their parents (load hook).
void VORDeclareDocumentTypes();

// Objects that a document owns and whose reference count is the document's.
template <class Base> class VORDocOwned : public Base {
public:
  unsigned long AddRef() override { return _owner->AddRef(); }
  unsigned long Release() override { return _owner->Release(); }
  bool IsNull() const override { return _owner->IsNull(); }

protected:
  explicit VORDocOwned(VORDocument* owner) : _owner(owner) {}
  VORDocument* _owner;
};

// The top of a specification object chain: it designates a file by its binary name.
class VORSpecRoot : public VORDocOwned<VORISpecObject> {
public:
  VORSpecRoot(VORDocument* owner, const VORUnicodeString& path, const VORUnicodeString& type)
      : VORDocOwned(owner), _path(path), _type(type) {}
  const char* IsA() const override { return "VORSpecRoot"; }
  HRESULT GetFather(VORISpecObject_var& father) override {
    father = nullptr;
    return S_FALSE;
  }
  HRESULT GetName(_SEQUENCE_octet& name) override {
    name = VORMakeName_B(_path, _type);
    return S_OK;
  }
  HRESULT GetDisplayName(VORUnicodeString& name) override;
  const VORUnicodeString& Path() const { return _path; }
  void SetPath(const VORUnicodeString& path) { _path = path; }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORISpecObject)

private:
  VORUnicodeString _path;
  VORUnicodeString _type;
};

// The mechanical feature of a part document.
class VORMechanicalPart : public VORDocOwned<VORILinkableObject> {
public:
  explicit VORMechanicalPart(VORDocument* owner) : VORDocOwned(owner) {}
  const char* IsA() const override { return "MechanicalPart"; }
  VORDocument* GetDocument() override { return _owner; }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORILinkableObject)
};

// The UUID of a document, answered for it.
class VORDocumentUuid : public VORExtension, public VORIUuid {
public:
  explicit VORDocumentUuid(VORDocument* document) : VORExtension(document), _document(document) {}
  const char* IsA() const override { return "VORDocumentUuid"; }
  HRESULT GetUuid(VORUuid& uuid) override { return _document->GetUuid(uuid); }

protected:
  VOR_QUERY_OWN(VORExtension, VORIUuid)

private:
  VORDocument* _document;
};

class VORDocumentModel {
public:
  explicit VORDocumentModel(VORDocument* document) : _document(document) {}
  ~VORDocumentModel();
  VORDocumentModel(const VORDocumentModel&) = delete;
  VORDocumentModel& operator=(const VORDocumentModel&) = delete;

  // The stand-in reference product for an unloaded file (one per file and
  // document, made on first use).
  VORPrdObject* PlaceholderFor(const VORUnicodeString& path);
  // Replaces oldPath by newPath in every target (a document was saved under a
  // new name, or its links were re-routed); links of the type keep, when
  // given, keep their target.
  void Retarget(const VORUnicodeString& oldPath, const VORUnicodeString& newPath,
                const VORLinkType* keep = nullptr);
  // The document targets (IsPointingAt sources) in order, each once, and the
  // embedded files that are not targets: after them, the pointed file names.
  void ComputePointedFiles();

  // Insertion (insertion/VORPrdInsertion.cpp). Places reference (the root
  // product of a loaded document, or a component of father's document) under
  // father, a reference product of a loaded document; throws VORHostError
  // when the host refuses.
  static VORPrdObject* AddInstance(VORPrdObject* father, VORPrdObject* reference);
  // A new component of document named after the file at path, with a
  // reference link to it.
  static VORPrdObject* AddLinkedComponent(VORDocument* document, const VORUnicodeString& path);
  // The pointed files computed again after a change, and the session's index
  // of pointing documents with them.
  void Repoint();
  // Repoint after one instance placing another document's file was added: the
  // one new target, if any, is added where ComputePointedFiles would put it.
  void RepointAddedInstance(VORPrdObject* instance);

  // A new instance placed last in father. Instances live in blocks that the
  // model owns (one allocation for the instances of a list, all freed with the
  // model), so they are never deleted one by one.
  VORPrdObject* NewInstance(VORPrdObject* father);
  // Room for count more instances in one block (a list about to be read).
  void ReserveInstances(std::size_t count);

  VORDocument* _document;
  VORPrdObject* _root = nullptr;
  std::vector<VORPrdObject*> _components;
  std::vector<VORPrdObject*> _instances; // every instance of the document, in file order
  // Instances of other documents, by the real path they place (the key shares
  // the text of the instances' own paths).
  std::unordered_map<VORSharedText, std::vector<VORPrdObject*>, VORSharedTextHash,
                     VORSharedTextEqual>
      _instancesByPath;
  std::vector<VORDocLink> _links;
  // Document targets (IsPointingAt sources), each once, in order.
  // An instance's target shares the text of its path.
  std::vector<VORSharedText> _targets;
  // The loaded documents of _targets, in order, as the session gave them at
  // the session change count _pointedGeneration (0: never resolved).
  std::vector<VORDocument*> _pointedDocuments;
  unsigned long long _pointedGeneration = 0;
  // The entries of the session's index of pointing documents that list this
  // document, one per target it was indexed under: leaving the index needs no
  // lookup by path, and removes exactly what entering it added.
  std::vector<std::pair<const VORUnicodeString, std::vector<VORDocument*>>*> _pointerEntries;
  VORListValVORUnicodeString _embedded;
  // The pointed file names after _targets, as last computed.
  VORListValVORUnicodeString _pointedBeyondTargets;
  VORDrwDrawing* _drawing = nullptr;
  VORMechanicalPart* _mechanicalPart = nullptr;
  VORDocumentUuid _uuid{_document};
  VORSpecRoot* _specRoot = nullptr;
  bool _layout2D = false;
  VORPartGeometry _geometry; // parts: the shapes the file gives
  std::unordered_map<VORUnicodeString, VORPrdObject*> _placeholders;

private:
  struct InstanceBlock {
    void* storage;
    std::size_t capacity;
    std::size_t used;
  };
  std::vector<InstanceBlock> _instanceBlocks;
};
