// The host's link types: shared objects, compared by identity. Each has a
// name ("Product", "Reference", ...) that the document files use.
#pragma once

#include "VORList.h"
#include "VORUnicodeString.h"

class VORLinkType {
public:
  explicit VORLinkType(const char* name) : _name(name) {}
  VORLinkType(const VORLinkType&) = delete;
  VORLinkType& operator=(const VORLinkType&) = delete;
  const char* GetName() const { return _name; }

private:
  const char* _name;
};

using VORListPtrVORLinkType = VORList<const VORLinkType*>;

// The shared link type objects. They live as long as the process.
class VORLinkTypeServices {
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
