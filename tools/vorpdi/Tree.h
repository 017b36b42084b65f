// The tree that `vorpdi tree` prints: one node per item reached, one edge per
// child entry, and the three outputs (text, JSON, Graphviz DOT), each written
// as the walk goes.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// One child entry of an item's children list.
struct TreeEdge {
  std::string linkBehavior;
  std::string instanceName;
  int quantity = 1;
  std::optional<std::array<double, 12>> position;
};

struct TreeNode {
  // Identity of the item: the same item has the same id wherever it is reached.
  int id = 0;
  std::string name;     // file name, component name or sheet name
  std::string fullPath; // relative to the working folder when below it
  std::string realPath; // the real path, absolute
  std::string itemType;
  std::string fileType;
  std::string classBehavior;
  std::string uuid;
  std::optional<int> pdmState;
  std::string pdmName;
  bool isRoot = false;
  // The file of a file item does not exist.
  bool missing = false;
  // A document file that the session did not load (a product keeps it unloaded).
  bool notLoaded = false;
  // Reached again on the same branch: printed, not walked again.
  bool cycle = false;
  // Not walked because --depth was reached although it has children.
  bool depthLimited = false;
  // GetChildren failed for this item.
  bool childrenFailed = false;
  // --shared: its subtree is printed here, and referred to where it is reached again.
  bool sharedId = false;
  // --shared: reached again; its subtree was printed where it was first reached.
  bool sharedRef = false;
};

// Receives a walk as it goes: each item, then (after its children) its end.
class TreeSink {
public:
  virtual ~TreeSink() = default;
  // An item: a root (level 0, edge null) or a child reached through edge.
  // last: no sibling follows it; children: how many child items follow.
  virtual void Item(const TreeEdge* edge, const TreeNode& node, int level, bool last,
                    std::size_t children) = 0;
  virtual void EndItem(int level) = 0;
  // After the last root; complete is false when the walk stopped early.
  virtual void Finish(bool complete) = 0;
};

struct RenderOptions {
  bool positions = false;
};

// "name  itemType  classBehavior  uuid8  marks...": the line of an item.
class TextTreeSink : public TreeSink {
public:
  TextTreeSink(const RenderOptions& options, std::ostream& out) : _options(options), _out(out) {}
  void Item(const TreeEdge* edge, const TreeNode& node, int level, bool last,
            std::size_t children) override;
  void EndItem(int) override {}
  void Finish(bool) override;

private:
  RenderOptions _options;
  std::ostream& _out;
  std::vector<bool> _last; // per level: the item there was its parent's last child
};

// {"format": 1, "roots": [node...]} with a node's "children": [edge...] and an
// edge's "item": node; "complete": false at the end when the walk stopped.
class JsonTreeSink : public TreeSink {
public:
  JsonTreeSink(const RenderOptions& options, std::ostream& out) : _options(options), _out(out) {}
  void Item(const TreeEdge* edge, const TreeNode& node, int level, bool last,
            std::size_t children) override;
  void EndItem(int level) override;
  void Finish(bool complete) override;

private:
  void Open();
  RenderOptions _options;
  std::ostream& _out;
  bool _started = false;
  // Per open level: the item has children, and how many were written.
  struct Level {
    bool hasChildren;
    std::size_t written;
  };
  std::vector<Level> _open;
  std::size_t _roots = 0;
};

// A Graphviz graph: each distinct item is a node and each distinct edge is
// drawn once (walk it with shared subtrees).
class DotTreeSink : public TreeSink {
public:
  DotTreeSink(const RenderOptions& options, std::ostream& out);
  void Item(const TreeEdge* edge, const TreeNode& node, int level, bool last,
            std::size_t children) override;
  void EndItem(int) override {}
  void Finish(bool complete) override;

private:
  std::ostream& _out;
  std::set<int> _declared;
  std::set<std::tuple<int, int, std::string, bool>> _edges;
  std::vector<int> _ids; // per level: the item there
};

// The first eight characters of a UUID, or "-" when there is none.
std::string ShortUuid(const std::string& uuid);
// Coefficients as "r11 r12 ... tz" with shortest round-trip formatting.
std::string FormatPosition(const std::array<double, 12>& position);
