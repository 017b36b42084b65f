/*
 * Reports an item tree to a sink as nested begin and end events, using an explicit stack. Walk
 * visits the root, then keeps taking the next pending child of the top frame. Visit describes one
 * item, reports it, and either ends it at once or pushes a frame whose EndItem follows when its
 * children run out. Ids, the visit count and the set of expanded items live in the walker, so they
 * carry over between Walk calls on the same object.
 */
#include "Walk.h"

#include "VORDocument.h"
#include "VORDrawing.h"
#include "VORIDBChildrenInt.h"
#include "VORIDBItemInPDM.h"
#include "VORPdiLinkBehavior.h"
#include "VORProduct.h"
#include "VORSystemServices.h"

#include <filesystem>

namespace {

// The name a non-root item goes by: its sheet's or component's name.
std::string HostObjectName(const VORIDBItemInt_var& item) {
  VORBaseUnknown* host = item->GetImpl();
  // An item that is its own implementation has no separate host; the empty result makes Describe
  // fall back to the file name.
  if (!host || host == static_cast<VORBaseUnknown*>(item.get())) return {};
  VORUnicodeString name;
  if (VORVar<VORISheet> sheet(host); sheet && SUCCEEDED(sheet->GetName(name))) return name.str();
  if (VORVar<VORIAProduct> product(host); product && SUCCEEDED(product->get_Name(name)))
    return name.str();
  if (VORVar<VORISpecObject> spec(host); spec && SUCCEEDED(spec->GetDisplayName(name)))
    return name.str();
  return {};
}

// Paths below the current folder are shown relative to it, as the user typed them.
std::string DisplayPath(const std::string& path) {
  std::error_code ec;
  static const std::string cwd = std::filesystem::current_path(ec).string() + "/";
  // The trailing slash keeps the match on a folder boundary: with "/work/", "/work/a/b" becomes
  // "a/b" while "/workshop/b" stays whole.
  if (!cwd.empty() && path.size() > cwd.size() && path.compare(0, cwd.size(), cwd) == 0)
    return path.substr(cwd.size());
  return path;
}

// Item types of the documents that a product or drawing loads with itself.
bool IsStructureDocument(const std::string& itemType) {
  return itemType == "VORPart" || itemType == "VORProduct" || itemType == "VORDrawing";
}

} // namespace

int StructureWalker::IdOf(const VORBaseUnknown* identity) {
  // The size is read before insertion, so ids run 1, 2, 3 in order of first visit; a repeated
  // identity keeps its earlier id.
  auto [it, inserted] = _ids.emplace(identity, static_cast<int>(_ids.size()) + 1);
  return it->second;
}

void StructureWalker::Describe(const VORIDBItemInt_var& item, TreeNode& node) {
  std::string realPath = item->GetRealFullName().str();
  node.fullPath = DisplayPath(realPath);
  node.realPath = realPath;
  node.isRoot = item->IsRoot() != 0;
  node.itemType = item->GetItemType().str();
  node.fileType = item->GetFileType().str();
  node.classBehavior = item->GetClassBehavior().str();
  node.uuid = item->GetUUID().str();
  if (!node.isRoot) node.name = HostObjectName(item);
  if (node.name.empty()) node.name = VORGetFileName(node.fullPath).str();
  if (VORIDBItemInPDM_var pdm(item); pdm) {
    int state = -2;
    if (SUCCEEDED(pdm->GetPDMState(state))) node.pdmState = state;
    VORUnicodeString name;
    if (SUCCEEDED(pdm->GetPDMName(name))) node.pdmName = name.str();
  }
  // A file item without a document: its file is missing, or it stays unloaded.
  if (node.isRoot && !realPath.empty() && !item->GetDocument()) {
    // Tests the real path, not the shortened display path. An existing file of another type gets
    // neither flag.
    if (!VORFileExists(realPath))
      node.missing = true;
    else if (IsStructureDocument(node.itemType))
      node.notLoaded = true;
  }
}

bool StructureWalker::Walk(const VORIDBItemInt_var& item, TreeSink& sink) {
  std::vector<Frame> stack;
  if (!Visit(nullptr, item, 0, true, sink, stack)) return false;
  // Depth first, without recursion: a chain of thousands of documents is fine.
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.at == top.children.size()) {
      sink.EndItem(top.level);
      // Once off the branch, the same item under a later sibling is a repeat, not a cycle.
      if (--_onBranch[top.identity] == 0) _onBranch.erase(top.identity);
      stack.pop_back();
      continue;
    }
    // The child is moved out and the level copied because Visit may push a frame, which can
    // reallocate the stack and leave top dangling.
    Pending next = std::move(top.children[top.at++]);
    bool last = top.at == top.children.size();
    int level = top.level + 1;
    if (!Visit(&next.edge, next.item, level, last, sink, stack)) return false;
  }
  return true;
}

bool StructureWalker::Visit(const TreeEdge* edge, const VORIDBItemInt_var& item, int level,
                            bool last, TreeSink& sink, std::vector<Frame>& stack) {
  if (_visited >= _options.maxItems) return false;
  if (++_visited % 1000 == 0 && _options.progress) _options.progress(_visited);
  TreeNode node;
  const VORBaseUnknown* identity = item.Identity();
  node.id = IdOf(identity);
  Describe(item, node);

  std::vector<Pending> children;
  bool expand = false;
  VORIDBChildrenInt_var list;
  // Tested before the shared case: with sharing on, an expanded ancestor is in both sets and must
  // be reported as a cycle.
  if (_onBranch.count(identity)) {
    node.cycle = true;
  } else if (_options.shared && _expanded.count(identity)) {
    node.sharedRef = true;
  } else if (FAILED(item->GetChildren(list)) || !list) {
    node.childrenFailed = true;
  } else if (_options.depth >= 0 && level >= _options.depth) {
    // With depth 1 the root at level 0 expands and its children do not; the flag is set only if
    // something was held back.
    node.depthLimited = list->Size() > 0;
  } else {
    expand = true;
    int size = list->Size();
    children.reserve(size);
    for (int i = 1; i <= size; ++i) {
      VORIDBItemInt_var child;
      // Skipped children are absent from the count given to the sink and from the test for the
      // last sibling.
      if (FAILED(list->GetChild(i, child)) || !child) continue;
      Pending pending;
      VORUnicodeString behavior;
      VORPdiGetLinkBehaviorNameFromType(list->GetLinkType(i), behavior);
      pending.edge.linkBehavior = behavior.str();
      pending.edge.instanceName = list->GetInstanceName(i).str();
      pending.edge.quantity = list->GetQuantity(i);
      if (const VORMathTransformation* position = list->GetPosition(i))
        pending.edge.position = position->Coefficients();
      pending.item = child;
      children.push_back(std::move(pending));
    }
  }
  // Leaves and depth-limited items are not recorded, so a later occurrence at a shallower level
  // can still be expanded.
  if (_options.shared && !children.empty()) {
    _expanded.insert(identity);
    node.sharedId = true;
  }
  // Must precede the push below, which moves the children away and would spoil their count.
  sink.Item(edge, node, level, last, children.size());
  if (!expand || children.empty()) {
    sink.EndItem(level);
    return true;
  }
  ++_onBranch[identity];
  stack.push_back(Frame{identity, std::move(children), 0, level});
  return true;
}
