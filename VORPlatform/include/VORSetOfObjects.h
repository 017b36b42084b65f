// The sets of objects an editor keeps: what the user selected (VORCSO), what
// is highlighted (VORHSO) and what is preselected under the pointer (VORPSO).
// Their elements are usually paths (VORPathElement): the objects from the
// document's root down to the picked object. A set holds a reference on every
// element, so a set that is not emptied keeps the objects, and through them
// their document, alive.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORList.h"
#include "VORResult.h"

// A path of objects from a root (position 1) to a leaf (last position). It
// holds a reference on each object.
class VOR_EXPORT VORPathElement : public VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORPathElement)
  VORPathElement() = default;
  // The objects from the root to the leaf.
  explicit VORPathElement(const VORListPtrVORBaseUnknown& rootToLeaf);
  ~VORPathElement() override;

  const char* IsA() const override { return "VORPathElement"; }

  void AddChildElement(VORBaseUnknown* object);
  int GetSize() const { return _objects.Size(); }
  // The object at a 1-based position from the root (no reference added), or null.
  VORBaseUnknown* operator[](int position) const;
  VORBaseUnknown* GetLeaf() const { return (*this)[GetSize()]; }

  // Walks from the leaf towards the root: InitToLeafElement, then each
  // NextFatherElement gives the next object (no reference added), null past
  // the root.
  void InitToLeafElement() { _cursor = GetSize(); }
  VORBaseUnknown* NextFatherElement();
  // Walks from the root towards the leaf.
  void InitToTopElement() { _cursor = 1; }
  VORBaseUnknown* NextChildElement();

  // True when one of the objects is object or an extension of it.
  bool Contains(const VORBaseUnknown* object) const;

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORPathElement)

private:
  VORListValVORBaseUnknown_var _objects;
  int _cursor = 0;
};

using VORPathElement_var = VORVar<VORPathElement>;

// The base of the three sets.
class VOR_EXPORT VORSO : public VORBaseUnknown {
public:
  VORSO() = default;
  VORSO(const VORSO&) = delete;
  VORSO& operator=(const VORSO&) = delete;
  ~VORSO() override;

  // Appends an element (a reference is taken); a null element is refused.
  HRESULT AddElement(VORBaseUnknown* element);
  // Removes the first occurrence of an element; E_FAIL when it is not there.
  HRESULT RemoveElement(VORBaseUnknown* element);
  int GetSize() const { return _elements.Size(); }
  bool IsEmpty() const { return _elements.Size() == 0; }
  // The element at a 1-based position (no reference added), or null.
  VORBaseUnknown* GetElement(int position) const;
  // Drops every element. notify is kept for the host's signature (1: tell the
  // set's listeners, which the stand-in has none of).
  void Empty(int notify = 1);
  // True when an element is object, an extension of it, or a path through it.
  bool Refers(const VORBaseUnknown* object) const;

private:
  VORListValVORBaseUnknown_var _elements;
};

// The current set of objects: the user's selection.
class VOR_EXPORT VORCSO : public VORSO {
public:
  const char* IsA() const override { return "VORCSO"; }
};

// The highlighted set of objects.
class VOR_EXPORT VORHSO : public VORSO {
public:
  const char* IsA() const override { return "VORHSO"; }
};

// The preselected set of objects (what lies under the pointer).
class VOR_EXPORT VORPSO : public VORSO {
public:
  const char* IsA() const override { return "VORPSO"; }
};
