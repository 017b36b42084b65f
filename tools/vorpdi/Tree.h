// The tree that `vorpdi tree` prints: one node per item reached, one edge per
// child entry, and the three renderers (text, JSON, Graphviz DOT).
#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TreeNode;

// One child entry of an item's children list.
struct TreeEdge {
  std::string linkBehavior;
  std::string instanceName;
  int quantity = 1;
  std::optional<std::array<double, 12>> position;
  std::unique_ptr<TreeNode> child;
};

struct TreeNode {
  // Identity of the item (same item, same id) for the DOT output.
  int id = 0;
  std::string name; // file name, component name or sheet name
  std::string fullPath;
  std::string itemType;
  std::string fileType;
  std::string classBehavior;
  std::string uuid;
  std::optional<int> pdmState;
  std::string pdmName;
  bool isRoot = false;
  // Reached again on the same branch: printed, not walked again.
  bool cycle = false;
  // Not walked because --depth was reached although it has children.
  bool depthLimited = false;
  // GetChildren failed for this item.
  bool childrenFailed = false;
  std::vector<TreeEdge> children;
};

struct RenderOptions {
  bool positions = false;
};

void RenderText(const std::vector<std::unique_ptr<TreeNode>>& roots, const RenderOptions& options,
                std::ostream& out);
void RenderJson(const std::vector<std::unique_ptr<TreeNode>>& roots, const RenderOptions& options,
                std::ostream& out);
void RenderDot(const std::vector<std::unique_ptr<TreeNode>>& roots, const RenderOptions& options,
               std::ostream& out);

// The first eight characters of a UUID, or "-" when there is none.
std::string ShortUuid(const std::string& uuid);
// Coefficients as "r11 r12 ... tz" with shortest round-trip formatting.
std::string FormatPosition(const std::array<double, 12>& position);
