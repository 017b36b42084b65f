// The host's product structure. Every product object has the late type
// "ASMPRODUCT": the root product of a part or product document, a component
// defined inside a product document, and each instance placed in one of them.
// A reference product (root or component) is its own reference; an instance
// refers to the reference product it places, which may live in another
// document. An instance whose reference document is not loaded refers either
// to a stand-in reference product that is not a linkable object (its
// specification object chain ends at the binary name of the file), or to nothing,
// with only a reference path (VORPrdReferencePath).
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORDocument.h"
#include "VORList.h"
#include "VORMathTransformation.h"
#include "VORResult.h"
#include "VORSequenceOctet.h"
#include "VORSharedText.h"
#include "VORUnicodeString.h"
#include "VORUuid.h"
#include "VORVariant.h"

#include <vector>

class VORSpecRoot;
class VORIProduct;
using VORIProduct_var = VORVar<VORIProduct>;

// A product: reference product of a document or component, and its instances.
class VOR_EXPORT VORIProduct : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIProduct)
  // The reference product: itself for a reference product, the product it
  // places for an instance. E_FAIL (null) for an instance that only knows a
  // reference path.
  virtual HRESULT GetReferenceProduct(VORIProduct_var& reference) = 0;
  // The instance name of an instance (E_FAIL when its file gives none); the
  // part number for a reference product.
  virtual HRESULT GetPrdInstanceName(VORUnicodeString& name) = 0;
  // The part number (name) of the reference product.
  virtual HRESULT GetPartNumber(VORUnicodeString& partNumber) = 0;
  // The product an instance is placed in; S_FALSE and null for a reference.
  virtual HRESULT GetFatherProduct(VORIProduct_var& father) = 0;
  // The instances placed directly in a reference product (for an instance: in
  // its reference), in file order.
  virtual int GetChildrenCount() = 0;
  virtual HRESULT GetChildren(VORList<VORIProduct_var>& instances) = 0;
  virtual bool IsReference() = 0;
};

// The automation view of products: the instances of a product as a collection
// with a count and an item access by a 1-based integer variant.
class VORIAProduct;
// The automation collection of a product's instances.
class VOR_EXPORT VORIAProducts : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIAProducts)
  virtual HRESULT get_Count(long& count) = 0;
  // E_INVALIDARG for an index that is not an integer in 1..count.
  virtual HRESULT Item(const VORVariant& index, VORVar<VORIAProduct>& product) = 0;
  // Places product (its reference) as a new instance of this collection's
  // product and gives the new instance. Throws VORHostError
  // (VORPrdInsertion.h) when the host refuses: a product not loaded, a
  // read-only document, a product that would contain itself.
  virtual HRESULT AddComponent(VORIAProduct* product, VORVar<VORIAProduct>& component) = 0;
};

// The automation view of a product: name, part number, and its products.
class VOR_EXPORT VORIAProduct : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIAProduct)
  virtual HRESULT get_Products(VORVar<VORIAProducts>& products) = 0;
  virtual HRESULT get_ReferenceProduct(VORVar<VORIAProduct>& reference) = 0;
  virtual HRESULT get_Name(VORUnicodeString& name) = 0;
  virtual HRESULT get_PartNumber(VORUnicodeString& partNumber) = 0;
};

using VORIAProducts_var = VORVar<VORIAProducts>;
using VORIAProduct_var = VORVar<VORIAProduct>;

// Placement of an instance in its father product.
class VOR_EXPORT VORIMovable : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIMovable)
  // The position relative to another movable of the same structure (the
  // father product when null). E_FAIL when the two are not related or the
  // other's position cannot be inverted.
  virtual HRESULT GetPosition(VORMathTransformation& position,
                              VORIMovable* relativeTo = nullptr) = 0;
  // Sets the position in the father product (E_FAIL for a reference product).
  virtual HRESULT SetPosition(const VORMathTransformation& position) = 0;
};
using VORIMovable_var = VORVar<VORIMovable>;

// Activation of an instance (an inactive instance is a ghost).
class VOR_EXPORT VORIPrdGhost : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIPrdGhost)
  virtual HRESULT IsActive(int& active) = 0;
  virtual HRESULT SetActive(int active) = 0;
};
using VORIPrdGhost_var = VORVar<VORIPrdGhost>;

// Objects that live in a loaded document (products, sheets, features).
class VOR_EXPORT VORILinkableObject : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORILinkableObject)
  // The document that holds the object (no reference added), or null.
  virtual VORDocument* GetDocument() = 0;
};
using VORILinkableObject_var = VORVar<VORILinkableObject>;

// The specification object tree: an instance's father is its reference product, a
// reference product's father is the root of the file that holds it, and that
// root has no father; its binary name designates the file (GetFileFromName_B).
class VORISpecObject;
using VORISpecObject_var = VORVar<VORISpecObject>;
// A specification object of the product tree: display name and father.
class VOR_EXPORT VORISpecObject : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORISpecObject)
  // 0 and the father; S_FALSE and null at the top of the chain.
  virtual HRESULT GetFather(VORISpecObject_var& father) = 0;
  virtual HRESULT GetName(_SEQUENCE_octet& name) = 0;
  virtual HRESULT GetDisplayName(VORUnicodeString& name) = 0;
};

// The product objects of the stand-in. They belong to a document: their
// reference count is the document's, so a handle to a product keeps its
// document alive.
class VOR_EXPORT VORPrdObject : public VORIProduct,
                                public VORIAProduct,
                                public VORIMovable,
                                public VORIPrdGhost,
                                public VORILinkableObject,
                                public VORISpecObject,
                                public VORIUuid {
public:
  VOR_DECLARE_IID(VORPrdObject)
  enum class Role { Reference, Instance, Placeholder };

  const char* IsA() const override { return "ASMPRODUCT"; }
  unsigned long AddRef() override;
  unsigned long Release() override;
  bool IsNull() const override;

  Role GetRole() const { return _role; }
  // The document holding this object (for a placeholder: the document of the
  // instance that refers to it).
  VORDocument* GetOwnerDocument() const { return _document; }
  // Instance data.
  VORPrdObject* GetReference() const { return _reference; }
  VORPrdObject* GetFather() const { return _father; }
  const VORUnicodeString& GetName() const { return _name; }
  bool HasName() const { return _hasName; }
  const VORMathTransformation& GetStoredPosition() const { return _position; }
  bool GetActive() const { return _active; }
  // The path of the document an instance places (its reference's file), also
  // when that document is not loaded.
  const VORUnicodeString& GetReferencePath() const { return _referencePath.Text(); }
  // How an instance's reference is held: 0 loaded (or an internal component),
  // 1 kept unloaded with a stand-in reference product, 2 kept unloaded with
  // only a reference path.
  int GetUnloadedForm() const { return _unloadedForm; }
  // True when the file asks to keep the reference unloaded.
  bool IsKeptUnloaded() const { return _keepUnloaded; }
  // The component an instance places inside its own document, or empty.
  const VORUnicodeString& GetComponentName() const { return _componentName; }
  // Reference data.
  const std::vector<VORPrdObject*>& GetInstances() const { return _instances; }
  const std::vector<VORPrdRepresentationData>& GetRepresentations() const {
    return _representations;
  }
  bool HasUuid() const { return !_uuid.IsNil(); }

  // VORIProduct
  HRESULT GetReferenceProduct(VORIProduct_var& reference) override;
  HRESULT GetPrdInstanceName(VORUnicodeString& name) override;
  HRESULT GetPartNumber(VORUnicodeString& partNumber) override;
  HRESULT GetFatherProduct(VORIProduct_var& father) override;
  int GetChildrenCount() override;
  HRESULT GetChildren(VORList<VORIProduct_var>& instances) override;
  bool IsReference() override { return _role != Role::Instance; }
  // VORIAProduct
  HRESULT get_Products(VORIAProducts_var& products) override;
  HRESULT get_ReferenceProduct(VORIAProduct_var& reference) override;
  HRESULT get_Name(VORUnicodeString& name) override;
  HRESULT get_PartNumber(VORUnicodeString& partNumber) override;
  // VORIMovable
  HRESULT GetPosition(VORMathTransformation& position, VORIMovable* relativeTo = nullptr) override;
  HRESULT SetPosition(const VORMathTransformation& position) override;
  // VORIPrdGhost
  HRESULT IsActive(int& active) override;
  HRESULT SetActive(int active) override;
  // VORILinkableObject
  VORDocument* GetDocument() override;
  // VORISpecObject
  HRESULT GetFather(VORISpecObject_var& father) override;
  HRESULT GetName(_SEQUENCE_octet& name) override;
  HRESULT GetDisplayName(VORUnicodeString& name) override;
  // VORIUuid
  HRESULT GetUuid(VORUuid& uuid) override;

  ~VORPrdObject() override;

protected:
  void* QueryOwn(const VORIID& iid) override;

private:
  friend class VORDocumentLoader;
  friend class VORDocumentModel;
  friend class VORSession;
  VORPrdObject(VORDocument* document, Role role);

  VORDocument* _document;
  Role _role;
  VORUnicodeString _name;
  bool _hasName = true;
  VORUuid _uuid;
  // instance
  VORPrdObject* _father = nullptr;
  VORPrdObject* _reference = nullptr;
  VORSharedText _referencePath;    // shared by the instances that place one file
  VORUnicodeString _componentName; // instance of an internal component
  int _unloadedForm = 0;
  bool _keepUnloaded = false; // the file asks to keep the reference unloaded
  VORMathTransformation _position;
  bool _active = true;
  VORPrdObject* _placeholder = nullptr; // owned stand-in reference
  // reference
  std::vector<VORPrdObject*> _instances;
  std::vector<VORPrdRepresentationData> _representations;
  VORSpecRoot* _specRoot =
      nullptr; // owned: the file a placeholder or a path-only instance stands for
};

// The root product of a part or product document (null for other documents).
VOR_EXPORT VORIProduct_var PrdGiveDocRootProduct(VORDocument* document);
// The path of the document that an instance places, from its specification object
// object; also for an instance whose reference is not loaded. E_FAIL for an
// object that is not an instance.
VOR_EXPORT HRESULT VORPrdReferencePath(VORISpecObject* instance, VORUnicodeString& path);

// The 2D-product test.
class VOR_EXPORT VORPS2Utility : public VORBaseUnknown {
public:
  // True for a product document that is a 2D layout.
  bool IsPS2VORProduct(VORDocument* document, void* reserved1 = nullptr, void* reserved2 = nullptr);
};
