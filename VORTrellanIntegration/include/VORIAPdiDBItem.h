// The automation faces of items and children lists, as scripts see them.
// VOREPdiDBItem offers VORIAPdiDBItem beside every object that has an item
// (documents, components, sheets, file descriptors, unreachable paths);
// VOREPdiDBChildren offers VORIAPdiDBChildren beside children lists. Both
// translate: they ask the object they extend for VORIDBItemInt or
// VORIDBChildrenInt and give the answer in automation types. Every failure
// is E_FAIL; out pointers and strings are set to null first and belong to the
// caller.
#pragma once

#include "VORBaseObject.h"
#include "VORExport.h"
#include "VORIADocument.h"
#include "VORVariant.h"

class VORIAPdiDBChildren;

// An item as scripts see it.
class VOR_EXPORT VORIAPdiDBItem : public virtual VORIABase {
public:
  VOR_DECLARE_IID(VORIAPdiDBItem)
  // The automation face of the item's document; E_FAIL when the item has no
  // document, else the document query's own result.
  virtual HRESULT get_Document(VORIADocument*& document) = 0;
  virtual HRESULT get_FullName(VORBSTR& fullName) = 0;
  // The item's children list (the children cache applies).
  virtual HRESULT get_Children(VORIAPdiDBChildren*& children) = 0;
  virtual HRESULT get_IsCFOType(unsigned char& isCFOType) = 0;
  virtual HRESULT get_IsRoot(unsigned char& isRoot) = 0;
};

// A children list as scripts see it.
class VOR_EXPORT VORIAPdiDBChildren : public virtual VORIABase {
public:
  VOR_DECLARE_IID(VORIAPdiDBChildren)
  virtual HRESULT get_Count(long& count) = 0;
  // The child at a 1-based index (converted with ConvertVariant).
  virtual HRESULT Item(const VORVariant& index, VORIAPdiDBItem*& item) = 0;
  // The class name of the link type of the entry at that index.
  virtual HRESULT GetLinkTypeName(const VORVariant& index, VORBSTR& name) = 0;
};

using VORIAPdiDBItem_var = VORVar<VORIAPdiDBItem>;
using VORIAPdiDBChildren_var = VORVar<VORIAPdiDBChildren>;

// The extension classes (registered by the library at load).
class VOR_EXPORT VOREPdiDBItem : public VORBaseObject, public VORIAPdiDBItem {
public:
  explicit VOREPdiDBItem(VORBaseUnknown* object) : VORBaseObject(object) {}
  const char* IsA() const override { return "VOREPdiDBItem"; }
  HRESULT get_Document(VORIADocument*& document) override;
  HRESULT get_FullName(VORBSTR& fullName) override;
  HRESULT get_Children(VORIAPdiDBChildren*& children) override;
  HRESULT get_IsCFOType(unsigned char& isCFOType) override;
  HRESULT get_IsRoot(unsigned char& isRoot) override;

protected:
  VOR_QUERY_OWN(VORBaseObject, VORIAPdiDBItem)
};

// The automation face beside a children list.
class VOR_EXPORT VOREPdiDBChildren : public VORBaseObject, public VORIAPdiDBChildren {
public:
  explicit VOREPdiDBChildren(VORBaseUnknown* object) : VORBaseObject(object) {}
  const char* IsA() const override { return "VOREPdiDBChildren"; }
  HRESULT get_Count(long& count) override;
  HRESULT Item(const VORVariant& index, VORIAPdiDBItem*& item) override;
  HRESULT GetLinkTypeName(const VORVariant& index, VORBSTR& name) override;

protected:
  VOR_QUERY_OWN(VORBaseObject, VORIAPdiDBChildren)
};
