/*
 * Implements a product object that plays one of three roles: a reference that holds instances, an
 * instance placed in a father product, or a placeholder for a document that is not loaded.
 * Questions to an instance about its part number, children or automation collection go on to the
 * reference it places; while that is unbound they fall back on a placeholder, report nothing or
 * fail, depending on _unloadedForm and the method. Reference counts are kept by the document, so
 * holding a product object holds its whole document.
 */
#include "VORProduct.h"

#include "document/VORDocumentModel.h"
#include "VORPrdInsertion.h"
#include "VORSessionChanges.h"
#include "VORSystemServices.h"

#include <cmath>

namespace {

// The instances of a reference product as an automation collection. It holds
// a reference on the product (so on its document).
class VORPrdCollection : public VORIAProducts {
public:
  explicit VORPrdCollection(VORPrdObject* product) : _product(product) { _product->AddRef(); }
  ~VORPrdCollection() override { _product->Release(); }
  const char* IsA() const override { return "VORPrdCollection"; }

  HRESULT get_Count(long& count) override {
    count = static_cast<long>(_product->GetInstances().size());
    return S_OK;
  }
  // Indexes start at 1: with three instances, 3 gives instances[2], while 0 and 4 return
  // E_INVALIDARG and leave product as it was. A variant that is not an integer is refused the same
  // way.
  HRESULT Item(const VORVariant& index, VORIAProduct_var& product) override {
    long i = 0;
    if (!index.IsInteger() || !index.GetInteger(i)) return E_INVALIDARG;
    const auto& instances = _product->GetInstances();
    if (i < 1 || i > static_cast<long>(instances.size())) return E_INVALIDARG;
    product = static_cast<VORIAProduct*>(instances[static_cast<std::size_t>(i - 1)]);
    return S_OK;
  }
  // Given an instance, it places that instance's reference, not the instance itself. A null or
  // foreign object and an instance without a bound reference throw VORHostError rather than return
  // a code, with component already null.
  HRESULT AddComponent(VORIAProduct* product, VORIAProduct_var& component) override {
    component = nullptr;
    VORPrdObject* placed = product ? dynamic_cast<VORPrdObject*>(product) : nullptr;
    if (!placed) throw VORHostError("AddComponent: not a product of this host");
    VORPrdObject* reference =
        placed->GetRole() == VORPrdObject::Role::Instance ? placed->GetReference() : placed;
    if (!reference) throw VORHostError("AddComponent: the product to place is not loaded");
    VORPrdObject* added = VORDocumentModel::AddInstance(_product, reference);
    component = static_cast<VORIAProduct*>(added);
    return S_OK;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIAProducts)

private:
  VORPrdObject* _product;
};

// The inverse of a placement; false when its rotation is singular.
bool Inverse(const VORMathTransformation& t, VORMathTransformation& inverse) {
  // Coefficients 0 to 8 are read as a 3x3 matrix, row by row, and 9 to 11 as the translation.
  const auto& c = t.Coefficients();
  double a = c[0], b = c[1], cc = c[2], d = c[3], e = c[4], f = c[5], g = c[6], h = c[7], k = c[8];
  double det = a * (e * k - f * h) - b * (d * k - f * g) + cc * (d * h - e * g);
  if (std::fabs(det) < 1e-12) return false;
  std::array<double, 12> r{};
  r[0] = (e * k - f * h) / det;
  r[1] = (cc * h - b * k) / det;
  r[2] = (b * f - cc * e) / det;
  r[3] = (f * g - d * k) / det;
  r[4] = (a * k - cc * g) / det;
  r[5] = (cc * d - a * f) / det;
  r[6] = (d * h - e * g) / det;
  r[7] = (b * g - a * h) / det;
  r[8] = (a * e - b * d) / det;
  // The inverse translation is minus the inverted matrix applied to the old translation, so r[0]
  // to r[8] must be final by now. With an identity matrix, (10, 0, 5) becomes (-10, 0, -5).
  for (int row = 0; row < 3; ++row)
    r[9 + row] = -(r[row * 3] * c[9] + r[row * 3 + 1] * c[10] + r[row * 3 + 2] * c[11]);
  inverse = VORMathTransformation(r);
  return true;
}

template <class I> VORPrdObject* AsPrdObject(I* object) {
  return object ? dynamic_cast<VORPrdObject*>(static_cast<VORBaseUnknown*>(object)) : nullptr;
}

} // namespace

VORPrdObject::VORPrdObject(VORDocument* document, Role role) : _document(document), _role(role) {}

VORPrdObject::~VORPrdObject() {
  DestroyExtensions();
  delete _specRoot;
}

unsigned long VORPrdObject::AddRef() {
  return _document->AddRef();
}
unsigned long VORPrdObject::Release() {
  return _document->Release();
}
bool VORPrdObject::IsNull() const {
  return _document->IsNull();
}

// Some interfaces depend on the role, so the same cast can succeed on one product and give null on
// another: a placeholder is not linkable, only an instance is a ghost, and a UUID is offered only
// when HasUuid() says so.
void* VORPrdObject::QueryOwn(const VORIID& iid) {
  if (iid == VORPrdObject::IID()) return this;
  if (iid == VORILinkableObject::IID())
    return _role == Role::Placeholder ? nullptr : static_cast<VORILinkableObject*>(this);
  if (iid == VORIPrdGhost::IID())
    return _role == Role::Instance ? static_cast<VORIPrdGhost*>(this) : nullptr;
  if (iid == VORIUuid::IID()) return HasUuid() ? static_cast<VORIUuid*>(this) : nullptr;
  return VORInterfaces<VORIProduct, VORIAProduct, VORIMovable, VORISpecObject>::Find(
      this, iid, VORBaseUnknown::QueryOwn(iid));
}

// A reference or placeholder answers with itself. An instance gives its bound reference, else the
// placeholder of its path when _unloadedForm is 1; otherwise the call fails and leaves a null
// result.
HRESULT VORPrdObject::GetReferenceProduct(VORIProduct_var& reference) {
  reference = nullptr;
  if (_role != Role::Instance) {
    reference = static_cast<VORIProduct*>(this);
    return S_OK;
  }
  if (_reference) {
    reference = static_cast<VORIProduct*>(_reference);
    return S_OK;
  }
  if (_unloadedForm == 1 && _document->_model) {
    reference = static_cast<VORIProduct*>(_document->_model->PlaceholderFor(_referencePath.Text()));
    return S_OK;
  }
  return E_FAIL;
}

HRESULT VORPrdObject::GetPrdInstanceName(VORUnicodeString& name) {
  if (!_hasName) return E_FAIL;
  name = _name;
  return S_OK;
}

HRESULT VORPrdObject::GetPartNumber(VORUnicodeString& partNumber) {
  if (_role != Role::Instance) {
    partNumber = _name;
    return S_OK;
  }
  VORIProduct_var reference;
  if (FAILED(GetReferenceProduct(reference)) || !reference) return E_FAIL;
  return reference->GetPartNumber(partNumber);
}

// S_FALSE passes a SUCCEEDED test, so callers have to check father itself: it is null for a
// product that is not placed.
HRESULT VORPrdObject::GetFatherProduct(VORIProduct_var& father) {
  father = nullptr;
  if (_role != Role::Instance || !_father) return S_FALSE;
  father = static_cast<VORIProduct*>(_father);
  return S_OK;
}

namespace {
// The children of an instance are those of its reference, so two instances of one reference share
// the same list. An unbound instance reads as having none; the static empty list lets that case
// return by reference too.
const std::vector<VORPrdObject*>& InstancesOf(VORPrdObject* product) {
  static const std::vector<VORPrdObject*> none;
  if (product->GetRole() != VORPrdObject::Role::Instance) return product->GetInstances();
  VORPrdObject* reference = product->GetReference();
  return reference ? reference->GetInstances() : none;
}
} // namespace

int VORPrdObject::GetChildrenCount() {
  return static_cast<int>(InstancesOf(this).size());
}

HRESULT VORPrdObject::GetChildren(VORList<VORIProduct_var>& instances) {
  instances.RemoveAll();
  for (VORPrdObject* instance : InstancesOf(this))
    instances.Append(VORIProduct_var(static_cast<VORIProduct*>(instance)));
  return S_OK;
}

HRESULT VORPrdObject::get_Products(VORIAProducts_var& products) {
  VORPrdObject* owner = this;
  if (_role == Role::Instance) owner = _reference;
  if (!owner) {
    // An instance whose reference is not loaded shows no instances.
    owner = _role == Role::Instance && _unloadedForm == 1 && _document->_model
                ? _document->_model->PlaceholderFor(_referencePath.Text())
                : nullptr;
  }
  if (!owner) return E_FAIL;
  products = VORIAProducts_var(new VORPrdCollection(owner));
  return S_OK;
}

HRESULT VORPrdObject::get_ReferenceProduct(VORIAProduct_var& reference) {
  VORIProduct_var product;
  HRESULT hr = GetReferenceProduct(product);
  if (FAILED(hr)) return hr;
  reference = VORIAProduct_var(product);
  return reference ? S_OK : E_FAIL;
}

HRESULT VORPrdObject::get_Name(VORUnicodeString& name) {
  return GetPrdInstanceName(name);
}
HRESULT VORPrdObject::get_PartNumber(VORUnicodeString& partNumber) {
  return GetPartNumber(partNumber);
}

// The result is the inverse of the other placement times this one: with this at x = 30 and the
// other at x = 10, both unrotated, it is x = 20. Relative to the father it is the stored position,
// because a reference counts as sitting at the identity of its own frame.
HRESULT VORPrdObject::GetPosition(VORMathTransformation& position, VORIMovable* relativeTo) {
  // Positions are known within the frame of one reference product: the
  // reference itself and the instances placed in it.
  auto frameOf = [](VORPrdObject* p) { return p->_role == Role::Instance ? p->_father : p; };
  auto placement = [](VORPrdObject* p) {
    return p->_role == Role::Instance ? p->_position : VORMathTransformation();
  };
  if (!relativeTo) {
    position = placement(this);
    return S_OK;
  }
  // Most often the position is asked relative to the product the instance
  // is placed in: that one is known without a cast.
  VORPrdObject* other = _father && relativeTo == static_cast<VORIMovable*>(_father)
                            ? _father
                            : AsPrdObject(relativeTo);
  if (!other) return E_FAIL;
  if (other == this) {
    position = VORMathTransformation();
    return S_OK;
  }
  // There is no walk through further levels, so objects placed in different products have no known
  // relation. Two instances without a father would both have a null frame and compare equal, hence
  // the second test.
  if (frameOf(this) != frameOf(other) || !frameOf(this)) return E_FAIL;
  VORMathTransformation inverse;
  if (!Inverse(placement(other), inverse)) return E_FAIL;
  position = inverse * placement(this);
  return S_OK;
}

HRESULT VORPrdObject::SetPosition(const VORMathTransformation& position) {
  VORNoteSessionChange();
  if (_role != Role::Instance) return E_FAIL;
  _position = position;
  return S_OK;
}

HRESULT VORPrdObject::IsActive(int& active) {
  if (_role != Role::Instance) return E_FAIL;
  active = _active ? 1 : 0;
  return S_OK;
}

HRESULT VORPrdObject::SetActive(int active) {
  VORNoteSessionChange();
  if (_role != Role::Instance) return E_FAIL;
  _active = active != 0;
  return S_OK;
}

// A placeholder hides _document, which is not the document it stands for but still carries its
// reference count.
VORDocument* VORPrdObject::GetDocument() {
  return _role == Role::Placeholder ? nullptr : _document;
}

// This chain is not the placement tree: the father of an instance here is the reference it places,
// whereas GetFatherProduct gives the product it is placed in. A reference leads on to the spec
// root of its document.
HRESULT VORPrdObject::GetFather(VORISpecObject_var& father) {
  father = nullptr;
  switch (_role) {
  case Role::Instance: {
    VORIProduct_var reference;
    if (SUCCEEDED(GetReferenceProduct(reference)) && reference) {
      father = VORISpecObject_var(reference);
    } else {
      // Only a path is known: the chain ends at that file.
      if (!_specRoot) _specRoot = new VORSpecRoot(_document, _referencePath.Text(), "");
      father = static_cast<VORISpecObject*>(_specRoot);
    }
    return father ? S_OK : E_FAIL;
  }
  case Role::Placeholder:
    father = static_cast<VORISpecObject*>(_specRoot);
    return father ? S_OK : E_FAIL;
  case Role::Reference:
    if (!_document->_model || !_document->_model->_specRoot) return S_FALSE;
    father = static_cast<VORISpecObject*>(_document->_model->_specRoot);
    return S_OK;
  }
  return E_FAIL;
}

HRESULT VORPrdObject::GetName(_SEQUENCE_octet& name) {
  name = VOROctetsFromString(_name);
  return S_OK;
}

HRESULT VORPrdObject::GetDisplayName(VORUnicodeString& name) {
  name = _name;
  return S_OK;
}

HRESULT VORPrdObject::GetUuid(VORUuid& uuid) {
  if (_uuid.IsNil()) return E_FAIL;
  uuid = _uuid;
  return S_OK;
}

VORIProduct_var PrdGiveDocRootProduct(VORDocument* document) {
  if (!document) return {};
  VORPrdObject* root = document->GetRootProduct();
  return root ? VORIProduct_var(static_cast<VORIProduct*>(root)) : VORIProduct_var();
}

// Works whether or not the reference is loaded, as the path is kept on the instance. For an
// instance of a component the loader stores the path of the document itself, so that one is
// returned.
HRESULT VORPrdReferencePath(VORISpecObject* instance, VORUnicodeString& path) {
  VORPrdObject* product = AsPrdObject(instance);
  if (!product || product->GetRole() != VORPrdObject::Role::Instance) return E_FAIL;
  if (product->GetReferencePath().IsEmpty()) return E_FAIL;
  path = product->GetReferencePath();
  return S_OK;
}

bool VORPS2Utility::IsPS2VORProduct(VORDocument* document, void*, void*) {
  return document && !document->IsNull() && document->IsLayout2D();
}
