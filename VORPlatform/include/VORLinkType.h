// The host's link types: shared objects, compared by identity. Each has a
// name ("Product", "Reference", ...) that the document files use.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORList.h"
#include "VORUnicodeString.h"

// A link type's class is its late type ("VORLinkTypeProduct", ...), all kinds of
// "VORLinkType"; its name is what document files write.
class VOR_EXPORT VORLinkType : public VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORLinkType)
  VORLinkType(const char* className, const char* name) : _class(className), _name(name) {}
  VORLinkType(const VORLinkType&) = delete;
  VORLinkType& operator=(const VORLinkType&) = delete;
  const char* GetName() const { return _name; }
  const char* IsA() const override { return _class; }
  VOR_QUERY_OWN(VORBaseUnknown, VORLinkType)

private:
  const char* _class;
  const char* _name;
};

using VORListPtrVORLinkType = VORList<const VORLinkType*>;

// The shared link type objects. They live as long as the process.
class VOR_EXPORT VORLinkTypeServices {
public:
  static const VORLinkType* GetProduct();
  static const VORLinkType* GetReference();
  static const VORLinkType* GetIsComposedOf();
  static const VORLinkType* GetDownstream();
  static const VORLinkType* GetDesign();
  static const VORLinkType* GetContextual();
  // Further link types that documents carry (drawing views, attributes,
  // embedded objects, representations, ...) by their name; null when unknown.
  static const VORLinkType* GetByName(const VORUnicodeString& name);
  // Every known link type, in a fixed order.
  static const VORList<const VORLinkType*>& All();
};
