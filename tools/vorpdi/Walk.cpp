#include "Walk.h"

#include "VORDrawing.h"
#include "VORIDBChildrenInt.h"
#include "VORIDBItemInPDM.h"
#include "VORPdiLinkBehavior.h"
#include "VORProduct.h"
#include "VORSystemServices.h"

#include <algorithm>
#include <filesystem>

namespace {

// The name a non-root item goes by: its sheet's or component's name.
std::string HostObjectName(const VORIDBItemInt_var& item) {
  VORBaseUnknown* host = item->GetImpl();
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
  if (!cwd.empty() && path.size() > cwd.size() && path.compare(0, cwd.size(), cwd) == 0)
    return path.substr(cwd.size());
  return path;
}

} // namespace

int StructureWalker::IdOf(const VORBaseUnknown* identity) {
  auto [it, inserted] = _ids.emplace(identity, static_cast<int>(_ids.size()) + 1);
  return it->second;
}

void StructureWalker::Describe(const VORIDBItemInt_var& item, TreeNode& node) {
  node.fullPath = DisplayPath(item->GetRealFullName().str());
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
}

std::unique_ptr<TreeNode> StructureWalker::Walk(const VORIDBItemInt_var& item) {
  _branch.clear();
  return WalkItem(item, 0);
}

std::unique_ptr<TreeNode> StructureWalker::WalkItem(const VORIDBItemInt_var& item, int level) {
  auto node = std::make_unique<TreeNode>();
  const VORBaseUnknown* identity = item.Identity();
  node->id = IdOf(identity);
  Describe(item, *node);
  if (++_visited % 1000 == 0 && _options.progress) _options.progress(_visited);

  if (std::find(_branch.begin(), _branch.end(), identity) != _branch.end()) {
    node->cycle = true;
    return node;
  }
  VORIDBChildrenInt_var children;
  if (FAILED(item->GetChildren(children)) || !children) {
    node->childrenFailed = true;
    return node;
  }
  int size = children->Size();
  if (_options.depth >= 0 && level >= _options.depth) {
    node->depthLimited = size > 0;
    return node;
  }
  _branch.push_back(identity);
  for (int i = 1; i <= size; ++i) {
    VORIDBItemInt_var child;
    if (FAILED(children->GetChild(i, child)) || !child) continue;
    TreeEdge edge;
    VORUnicodeString behavior;
    VORPdiGetLinkBehaviorNameFromType(children->GetLinkType(i), behavior);
    edge.linkBehavior = behavior.str();
    edge.instanceName = children->GetInstanceName(i).str();
    edge.quantity = children->GetQuantity(i);
    if (const VORMathTransformation* position = children->GetPosition(i))
      edge.position = position->Coefficients();
    edge.child = WalkItem(child, level + 1);
    node->children.push_back(std::move(edge));
  }
  _branch.pop_back();
  return node;
}
