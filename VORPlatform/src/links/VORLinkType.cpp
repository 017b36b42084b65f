#include "VORLinkType.h"

#include "VORDictionary.h"
#include "VORLoadHooks.h"

namespace {

// The host's link types: class (late type) and the name document files use.
// The first six have their own accessors; the others are reached by name.
struct Kind {
  const char* className;
  const char* name;
};
const Kind kKinds[] = {{"VORLinkTypeProduct", "Product"},
                       {"VORLinkTypeReference", "Reference"},
                       {"VORLinkTypeIsComposedOf", "IsComposedOf"},
                       {"VORLinkTypeDownstream", "Downstream"},
                       {"VORLinkTypeDesign", "Design"},
                       {"VORLinkTypeContextual", "Contextual"},
                       {"VORLinkTypeDesignTable", "DesignTable"},
                       {"VORLinkTypeRuleBase", "RuleBase"},
                       {"VORLinkTypeResult", "Result"},
                       {"VORLinkTypeAttribute", "Attribute"},
                       {"VORLinkTypeDrawing", "Drawing"},
                       {"VORLinkTypeImport", "Import"}};

// The table is never destroyed: link types are shared by identity until the
// process ends, and its list stays reachable so they are not taken for leaks.
const VORList<const VORLinkType*>& Table() {
  static const VORList<const VORLinkType*>* table = [] {
    auto* list = new VORList<const VORLinkType*>;
    for (const Kind& kind : kKinds)
      list->Append(new VORLinkType(kind.className, kind.name));
    return list;
  }();
  return *table;
}

void Load() {
  VORLateTypes::Declare("VORLinkType", nullptr);
  for (const Kind& kind : kKinds)
    VORLateTypes::Declare(kind.className, "VORLinkType");
}
VORPlatformHook hook(10, "link types", &Load, nullptr);

} // namespace

const VORLinkType* VORLinkTypeServices::GetProduct() {
  return Table()[1];
}
const VORLinkType* VORLinkTypeServices::GetReference() {
  return Table()[2];
}
const VORLinkType* VORLinkTypeServices::GetIsComposedOf() {
  return Table()[3];
}
const VORLinkType* VORLinkTypeServices::GetDownstream() {
  return Table()[4];
}
const VORLinkType* VORLinkTypeServices::GetDesign() {
  return Table()[5];
}
const VORLinkType* VORLinkTypeServices::GetContextual() {
  return Table()[6];
}

const VORLinkType* VORLinkTypeServices::GetByName(const VORUnicodeString& name) {
  for (const VORLinkType* type : Table())
    if (name == type->GetName()) return type;
  return nullptr;
}

const VORList<const VORLinkType*>& VORLinkTypeServices::All() {
  return Table();
}
