#include "VORLinkType.h"

#include <cstring>

namespace {

// The host's link type names. The first six have their own accessors; the
// others are reached by name.
const char* const kNames[] = {"Product",   "Reference", "IsComposedOf", "Downstream",
                              "Design",    "Contextual", "Attribute",   "Drawing",
                              "Import",    "OLE",       "Representation", "Publication",
                              "Catalog",   "Material"};

const VORList<const VORLinkType*>& Table() {
  static const VORList<const VORLinkType*> table = [] {
    VORList<const VORLinkType*> list;
    for (const char* name : kNames) list.Append(new VORLinkType(name));
    return list;
  }();
  return table;
}

} // namespace

const VORLinkType* VORLinkTypeServices::GetProduct() { return Table()[1]; }
const VORLinkType* VORLinkTypeServices::GetReference() { return Table()[2]; }
const VORLinkType* VORLinkTypeServices::GetIsComposedOf() { return Table()[3]; }
const VORLinkType* VORLinkTypeServices::GetDownstream() { return Table()[4]; }
const VORLinkType* VORLinkTypeServices::GetDesign() { return Table()[5]; }
const VORLinkType* VORLinkTypeServices::GetContextual() { return Table()[6]; }

const VORLinkType* VORLinkTypeServices::GetByName(const VORUnicodeString& name) {
  for (const VORLinkType* type : Table())
    if (name == type->GetName()) return type;
  return nullptr;
}

const VORList<const VORLinkType*>& VORLinkTypeServices::All() { return Table(); }
