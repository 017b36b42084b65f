// Builds the tool's tree from the library's items, the way the PDM side walks
// a structure: items resolved from paths, one children-load scope, every child
// asked for its answers.
#pragma once

#include "Tree.h"

#include "VORIDBItemInt.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct WalkOptions {
  int depth = -1; // -1: no limit
  // Called every so many items (progress line).
  std::function<void(int items)> progress;
};

class StructureWalker {
public:
  explicit StructureWalker(WalkOptions options) : _options(std::move(options)) {}
  // The tree of one item; the caller has opened the children-load scope.
  std::unique_ptr<TreeNode> Walk(const VORIDBItemInt_var& item);
  int ItemsVisited() const { return _visited; }

  // The answers of one item, without children.
  static void Describe(const VORIDBItemInt_var& item, TreeNode& node);

private:
  std::unique_ptr<TreeNode> WalkItem(const VORIDBItemInt_var& item, int level);
  int IdOf(const VORBaseUnknown* identity);

  WalkOptions _options;
  int _visited = 0;
  std::vector<const VORBaseUnknown*> _branch;
  std::unordered_map<const VORBaseUnknown*, int> _ids;
};
