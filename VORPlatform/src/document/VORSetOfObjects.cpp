/*
 * Implements an ordered path of objects and an ordered set of selected elements, both holding
 * their objects through handles and counting positions from 1. Refers ties the two together: an
 * object belongs to the set when it is an element itself or lies on a path that is an element.
 */
#include "VORSetOfObjects.h"

namespace {

// True when a and b are the same object, or one extends the other.
bool SameObject(VORBaseUnknown* a, const VORBaseUnknown* b) {
  // Null matches nothing, not even another null.
  if (!a || !b) return false;
  if (a == b) return true;
  VORBaseUnknown* bb = const_cast<VORBaseUnknown*>(b);
  return a->GetImpl() == bb->GetImpl();
}

} // namespace

VORPathElement::VORPathElement(const VORListPtrVORBaseUnknown& rootToLeaf) {
  for (VORBaseUnknown* object : rootToLeaf)
    AddChildElement(object);
}

VORPathElement::~VORPathElement() = default;

void VORPathElement::AddChildElement(VORBaseUnknown* object) {
  // Nulls are skipped and leave no gap: a, null, b puts b at position 2.
  if (object) _objects.Append(VORBaseUnknown_var(object));
}

VORBaseUnknown* VORPathElement::operator[](int position) const {
  if (position < 1 || position > _objects.Size()) return nullptr;
  return _objects[position].get();
}

VORBaseUnknown* VORPathElement::NextFatherElement() {
  if (_cursor < 1 || _cursor > _objects.Size()) return nullptr;
  // Both walks share the cursor. The step is taken after the read, so reading position 1 leaves
  // the cursor at 0, where either walk returns null.
  return _objects[_cursor--].get();
}

VORBaseUnknown* VORPathElement::NextChildElement() {
  if (_cursor < 1 || _cursor > _objects.Size()) return nullptr;
  return _objects[_cursor++].get();
}

bool VORPathElement::Contains(const VORBaseUnknown* object) const {
  for (const VORBaseUnknown_var& element : _objects)
    if (SameObject(element.get(), object)) return true;
  return false;
}

VORSO::~VORSO() = default;

HRESULT VORSO::AddElement(VORBaseUnknown* element) {
  if (!element) return E_INVALIDARG;
  // Duplicates are kept: an object added twice needs two removals.
  _elements.Append(VORBaseUnknown_var(element));
  return S_OK;
}

HRESULT VORSO::RemoveElement(VORBaseUnknown* element) {
  for (int i = 1; i <= _elements.Size(); ++i) {
    // Compares plain pointers, unlike Refers, so an extension of an element does not remove it.
    // Only the first match goes.
    if (_elements[i].get() == element) {
      _elements.RemovePosition(i);
      return S_OK;
    }
  }
  return E_FAIL;
}

VORBaseUnknown* VORSO::GetElement(int position) const {
  if (position < 1 || position > _elements.Size()) return nullptr;
  return _elements[position].get();
}

void VORSO::Empty(int) {
  // Moved out first: releasing an element may run code that looks at the set.
  VORListValVORBaseUnknown_var dropped;
  std::swap(dropped, _elements);
}

bool VORSO::Refers(const VORBaseUnknown* object) const {
  for (const VORBaseUnknown_var& element : _elements) {
    if (SameObject(element.get(), object)) return true;
    VORPathElement_var path(element.get());
    if (path && path->Contains(object)) return true;
  }
  return false;
}
