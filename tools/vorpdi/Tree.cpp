#include "Tree.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <ostream>
#include <set>

namespace {

std::string FormatNumber(double value) {
  if (value == 0) return "0"; // also folds -0
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "nan";
}

std::string Describe(const TreeNode& node) {
  std::string line = node.name.empty() ? "(no name)" : node.name;
  line += "  " + (node.itemType.empty() ? std::string("-") : node.itemType);
  line += "  " + (node.classBehavior.empty() ? std::string("-") : node.classBehavior);
  line += "  " + ShortUuid(node.uuid);
  if (node.pdmState) line += "  pdm:" + std::to_string(*node.pdmState);
  if (node.cycle) line += "  (cycle)";
  if (node.depthLimited) line += "  (...)";
  if (node.childrenFailed) line += "  (children unavailable)";
  return line;
}

void TextNode(const TreeNode& node, const std::string& prefix, const RenderOptions& options,
              std::ostream& out) {
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    const TreeEdge& edge = node.children[i];
    bool last = i + 1 == node.children.size();
    out << prefix << (last ? "`-- " : "|-- ");
    out << edge.linkBehavior;
    if (!edge.instanceName.empty()) out << " " << edge.instanceName;
    out << " x" << edge.quantity;
    if (options.positions && edge.position) out << " @[" << FormatPosition(*edge.position) << "]";
    out << " -> " << Describe(*edge.child) << "\n";
    TextNode(*edge.child, prefix + (last ? "    " : "|   "), options, out);
  }
}

nlohmann::ordered_json JsonNode(const TreeNode& node, const RenderOptions& options) {
  nlohmann::ordered_json j;
  j["name"] = node.name;
  j["path"] = node.fullPath;
  j["itemType"] = node.itemType;
  j["fileType"] = node.fileType;
  j["classBehavior"] = node.classBehavior;
  j["uuid"] = node.uuid;
  j["root"] = node.isRoot;
  if (node.pdmState) j["pdmState"] = *node.pdmState;
  if (!node.pdmName.empty()) j["pdmName"] = node.pdmName;
  if (node.cycle) j["cycle"] = true;
  if (node.depthLimited) j["depthLimited"] = true;
  if (node.childrenFailed) j["childrenFailed"] = true;
  nlohmann::ordered_json children = nlohmann::ordered_json::array();
  for (const TreeEdge& edge : node.children) {
    nlohmann::ordered_json e;
    e["linkBehavior"] = edge.linkBehavior;
    e["instanceName"] = edge.instanceName;
    e["quantity"] = edge.quantity;
    if (options.positions && edge.position) e["position"] = *edge.position;
    e["item"] = JsonNode(*edge.child, options);
    children.push_back(std::move(e));
  }
  j["children"] = std::move(children);
  return j;
}

std::string DotQuote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

void DotNode(const TreeNode& node, std::set<int>& declared, const RenderOptions& options,
             std::ostream& out) {
  if (declared.insert(node.id).second) {
    std::string label = node.name + "\n" + node.itemType;
    if (!node.classBehavior.empty()) label += " / " + node.classBehavior;
    if (node.pdmState) label += "\npdm " + std::to_string(*node.pdmState);
    out << "  n" << node.id << " [label=" << DotQuote(label)
        << (node.isRoot ? ", shape=box" : ", shape=ellipse") << "];\n";
  }
  for (const TreeEdge& edge : node.children) {
    DotNode(*edge.child, declared, options, out);
    std::string label = edge.linkBehavior;
    if (!edge.instanceName.empty()) label += "\n" + edge.instanceName;
    if (edge.quantity != 1) label += " x" + std::to_string(edge.quantity);
    out << "  n" << node.id << " -> n" << edge.child->id << " [label=" << DotQuote(label)
        << (edge.child->cycle ? ", style=dashed" : "") << "];\n";
  }
}

} // namespace

std::string ShortUuid(const std::string& uuid) {
  if (uuid.empty()) return "-";
  return uuid.substr(0, 8);
}

std::string FormatPosition(const std::array<double, 12>& position) {
  std::string text;
  for (std::size_t i = 0; i < position.size(); ++i) {
    if (i) text += ' ';
    text += FormatNumber(position[i]);
  }
  return text;
}

void RenderText(const std::vector<std::unique_ptr<TreeNode>>& roots, const RenderOptions& options,
                std::ostream& out) {
  for (const auto& root : roots) {
    out << Describe(*root) << "\n";
    TextNode(*root, "", options, out);
  }
}

void RenderJson(const std::vector<std::unique_ptr<TreeNode>>& roots, const RenderOptions& options,
                std::ostream& out) {
  nlohmann::ordered_json j;
  j["format"] = 1;
  j["roots"] = nlohmann::ordered_json::array();
  for (const auto& root : roots)
    j["roots"].push_back(JsonNode(*root, options));
  out << j.dump(2) << "\n";
}

void RenderDot(const std::vector<std::unique_ptr<TreeNode>>& roots, const RenderOptions& options,
               std::ostream& out) {
  out << "digraph vorpdi {\n  rankdir=LR;\n  node [fontname=\"Helvetica\", fontsize=10];\n"
         "  edge [fontname=\"Helvetica\", fontsize=9];\n";
  std::set<int> declared;
  for (const auto& root : roots)
    DotNode(*root, declared, options, out);
  out << "}\n";
}
