// Walks the library's items the way the PDM side walks a structure: items
// resolved from paths, one children-load scope, every child asked for its
// answers. The walk streams: each item goes to a sink as soon as it is
// reached, so memory stays at the depth of the walk whatever the tree's size.
#pragma once

#include "Tree.h"

#include "VORIDBItemInt.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct WalkOptions {
  int depth = -1; // -1: no limit
  // The most items a walk reaches before it stops (the node budget).
  long long maxItems = 1000000;
  // A subtree reached again is not walked again: its item refers to the first.
  bool shared = false;
  // Called every so many items (progress line).
  std::function<void(long long items)> progress;
};

class StructureWalker {
public:
  explicit StructureWalker(WalkOptions options) : _options(std::move(options)) {}
  // Walks the tree of one item into sink; the caller has opened the
  // children-load scope. False when the node budget ran out: the walk stopped
  // there and the sink was told nothing more.
  bool Walk(const VORIDBItemInt_var& item, TreeSink& sink);
  long long ItemsVisited() const { return _visited; }

  // The answers of one item, without children.
  static void Describe(const VORIDBItemInt_var& item, TreeNode& node);

private:
  struct Pending {
    TreeEdge edge;
    VORIDBItemInt_var item;
  };
  struct Frame {
    const VORBaseUnknown* identity;
    std::vector<Pending> children;
    std::size_t at;
    int level;
  };
  bool Visit(const TreeEdge* edge, const VORIDBItemInt_var& item, int level, bool last,
             TreeSink& sink, std::vector<Frame>& stack);
  int IdOf(const VORBaseUnknown* identity);

  WalkOptions _options;
  long long _visited = 0;
  std::unordered_map<const VORBaseUnknown*, int> _onBranch;
  std::unordered_map<const VORBaseUnknown*, int> _ids;
  std::unordered_set<const VORBaseUnknown*> _expanded; // --shared: subtrees printed
};
