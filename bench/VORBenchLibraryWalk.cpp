// The library's walk, as the PDM side makes it: the root document's item,
// then the children of every item inside one children-load scope.
#include "VORBenchWalks.h"

#include "VORDocument.h"
#include "VOREDBItemIntAdapter.h"
#include "VORPdiItemResolution.h"
#include "VORPdiLinkBehavior.h"

#include <string_view>

// Defined in VORBenchHostWalk.cpp.
std::uint64_t VORBenchDigest(std::string_view text);

namespace {

// Counts the children of one item and goes down into each before moving to the next. An item whose
// children cannot be had ends its branch quietly.
void Visit(const VORIDBItemInt_var& item, VORBenchFacts& facts) {
  VORIDBChildrenInt_var children;
  if (FAILED(item->GetChildren(children)) || !children) return;
  int size = children->Size();
  for (int i = 1; i <= size; ++i) {
    VORIDBItemInt_var child;
    // Positions start at 1. A child that cannot be had is left out together with everything below
    // it, which shows as a lower entry count than the host's.
    if (FAILED(children->GetChild(i, child)) || !child) continue;
    ++facts.entries;
    VORUnicodeString uuid = child->GetUUID();
    if (!uuid.IsEmpty()) facts.uuids += VORBenchDigest(uuid.str());
    VORUnicodeString fileType = child->GetFileType();
    VORUnicodeString itemType = child->GetItemType();
    VORUnicodeString behaviour = child->GetClassBehavior();
    if (!fileType.IsEmpty() && !itemType.IsEmpty() && !behaviour.IsEmpty()) ++facts.typed;
    VORUnicodeString linkBehaviour;
    VORPdiGetLinkBehaviorNameFromType(children->GetLinkType(i), linkBehaviour);
    facts.behaviours += VORBenchDigest(linkBehaviour.str());
    const VORUnicodeString& name = children->GetInstanceName(i);
    const VORMathTransformation* position = children->GetPosition(i);
    int quantity = children->GetQuantity(i);
    // A null position marks a child without instance data; its name and quantity are then left out
    // of the sums.
    if (position) {
      ++facts.instanceEntries;
      facts.names += VORBenchDigest(name.str());
      const auto& c = position->Coefficients();
      facts.placement += c[9] + c[10] + c[11];
      facts.quantity += quantity;
    }
    Visit(child, facts);
  }
}

} // namespace

void VORBenchLibraryWalk(VORDocument* root, VORBenchFacts& facts) {
  facts = VORBenchFacts{};
  VORIDBItemInt_var item;
  if (!root || FAILED(VORPdiDBItemFromFullPath(root->StorageName(), item, 1)) || !item) return;
  // The mode is on for the whole descent. Visit passes over failed calls and returns normally, so
  // the mode is set back to 0 even after a partial walk.
  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  Visit(item, facts);
  VOREDBItemIntAdapter::SetChildrenLoadMode(0);
}
