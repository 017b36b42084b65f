/*
 * Writes a product structure as indented text, as JSON or as a DOT graph, with one sink for each
 * form. Item receives a node with the edge leading to it, null for a root, and its level; a parent
 * has to arrive before its children, because the sinks keep state per level instead of building a
 * tree. The JSON sink also needs EndItem once a node's children are done. Finish completes the
 * output, and for JSON it also closes what an interrupted walk left open.
 */
#include "Tree.h"

#include "Output.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <ostream>

namespace {

using ordered_json = nlohmann::ordered_json;

// Without a precision, to_chars writes the shortest text that reads back as the same double,
// whatever the locale: 0.1 gives "0.1". That takes at most 24 characters, so the buffer is large
// enough.
std::string FormatNumber(double value) {
  if (value == 0) return "0"; // also folds -0
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "nan";
}

// The first four fields are always there, with a placeholder when empty, so their order can be
// relied on; the marks after them appear only when they apply.
std::string Describe(const TreeNode& node) {
  std::string line = node.name.empty() ? "(no name)" : EscapeControl(node.name);
  line += "  " + (node.itemType.empty() ? std::string("-") : EscapeControl(node.itemType));
  line +=
      "  " + (node.classBehavior.empty() ? std::string("-") : EscapeControl(node.classBehavior));
  line += "  " + EscapeControl(ShortUuid(node.uuid));
  // Tests whether a state is present, not its value, so state 0 is shown too.
  if (node.pdmState) line += "  pdm:" + std::to_string(*node.pdmState);
  if (node.missing) line += "  (missing)";
  if (node.notLoaded) line += "  (not loaded)";
  // The same id links both marks: the node shown as "#7" is the one that "(see #7)" points to.
  if (node.sharedId) line += "  #" + std::to_string(node.id);
  if (node.sharedRef) line += "  (see #" + std::to_string(node.id) + ")";
  if (node.cycle) line += "  (cycle)";
  if (node.depthLimited) line += "  (...)";
  if (node.childrenFailed) line += "  (children unavailable)";
  return line;
}

// Unlike the text form this keeps the full uuid. Optional keys are left out rather than set to
// null or false. The children are not added here, since Item writes them after these members.
ordered_json NodeJson(const TreeNode& node) {
  ordered_json j;
  j["name"] = node.name;
  j["file"] = node.fullPath;
  j["path"] = node.realPath;
  j["itemType"] = node.itemType;
  j["fileType"] = node.fileType;
  j["classBehavior"] = node.classBehavior;
  j["uuid"] = node.uuid;
  j["root"] = node.isRoot;
  if (node.pdmState) j["pdmState"] = *node.pdmState;
  if (!node.pdmName.empty()) j["pdmName"] = node.pdmName;
  if (node.missing) j["missing"] = true;
  if (node.notLoaded) j["notLoaded"] = true;
  if (node.sharedId) j["id"] = node.id;
  if (node.sharedRef) j["ref"] = node.id;
  if (node.cycle) j["cycle"] = true;
  if (node.depthLimited) j["depthLimited"] = true;
  if (node.childrenFailed) j["childrenFailed"] = true;
  return j;
}

// The members of an object as JsonText writes them when the object's opening
// brace stands on a line indented by indent: "{" and the members, without the
// closing brace, so that more members can follow.
std::string OpenObject(const ordered_json& object, std::size_t indent) {
  std::string text = JsonText(object);
  // Relies on JsonText ending with the brace on its own line and no newline after it. The object
  // needs at least one member: "{}" holds no newline, and erase would throw.
  text.erase(text.rfind('\n')); // the closing brace
  std::string out;
  out.reserve(text.size() + indent * 16);
  const std::string pad(indent, ' ');
  for (char c : text) {
    out += c;
    // Line breaks inside JSON strings are escaped, so each newline met here belongs to the layout.
    if (c == '\n') out += pad;
  }
  return out;
}

// Indent of the opening line of a node at a level: roots at 4, and 6 more per
// level (the edge object and its "item" member).
std::size_t NodeIndent(int level) {
  // Level 0 gives 4, level 1 gives 10 and level 2 gives 16. Between a root at 4 and its child at
  // 10 lie "children" at 6 and the edge object at 8.
  return 4 + 6 * static_cast<std::size_t>(level);
}

std::string DotQuote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      // Backslash and n as two characters, which DOT draws as a line break in the label.
      out += "\\n";
      continue;
    }
    // Other control characters show as \x01 and the like.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      // The added backslash makes DOT show the escape literally. The cast in the test keeps UTF-8
      // bytes from 0x80 up, negative where char is signed, out of this branch.
      out += "\\" + EscapeControl(std::string(1, c));
      continue;
    }
    out += c;
  }
  return out + "\"";
}

} // namespace

std::string ShortUuid(const std::string& uuid) {
  if (uuid.empty()) return "-";
  // A shorter text comes back whole.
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

// ---- Text -------------------------------------------------------------------

void TextTreeSink::Item(const TreeEdge* edge, const TreeNode& node, int level, bool last,
                        std::size_t) {
  // Shrinks as well as grows, dropping what a deeper branch visited earlier left behind.
  _last.resize(static_cast<std::size_t>(level) + 1);
  _last[level] = last;
  if (!edge) {
    _out << Describe(node) << "\n";
    return;
  }
  std::string line;
  // Starts at 1 because roots have no connector. At level 3, with the level 1 ancestor last among
  // its siblings and the level 2 one not, the prefix is four blanks, then "|" and three blanks,
  // then the node's own branch.
  for (int l = 1; l < level; ++l)
    line += _last[l] ? "    " : "|   ";
  line += last ? "`-- " : "|-- ";
  line += EscapeControl(edge->linkBehavior);
  if (!edge->instanceName.empty()) line += " " + EscapeControl(edge->instanceName);
  line += " x" + std::to_string(edge->quantity);
  if (_options.positions && edge->position) line += " @[" + FormatPosition(*edge->position) + "]";
  _out << line << " -> " << Describe(node) << "\n";
}

void TextTreeSink::Finish(bool) {
  _out.flush();
}

// ---- JSON -------------------------------------------------------------------

void JsonTreeSink::Open() {
  // Finish calls this too, so a walk without any item still gives a complete document with empty
  // roots.
  if (_started) return;
  _started = true;
  _out << "{\n  \"format\": 1,\n  \"roots\": [";
}

void JsonTreeSink::Item(const TreeEdge* edge, const TreeNode& node, int level, bool,
                        std::size_t children) {
  Open();
  std::size_t indent = NodeIndent(level);
  if (!edge) {
    _out << (_roots++ ? "," : "") << "\n" << std::string(indent, ' ');
  } else {
    // Holds the parent because Item pushes one entry per node and EndItem removes it: at level n
    // there are n entries before the push below.
    Level& parent = _open.back();
    _out << (parent.written++ ? "," : "") << "\n";
    std::size_t edgeIndent = indent - 2;
    ordered_json e;
    e["linkBehavior"] = edge->linkBehavior;
    e["instanceName"] = edge->instanceName;
    e["quantity"] = edge->quantity;
    if (_options.positions && edge->position) e["position"] = *edge->position;
    _out << std::string(edgeIndent, ' ') << OpenObject(e, edgeIndent) << ",\n"
         << std::string(indent, ' ') << "\"item\": ";
  }
  // The edge object stays open around "item" until EndItem. The count must be right in advance:
  // for 0 the array is closed at once and no child may follow.
  _out << OpenObject(NodeJson(node), indent) << ",\n"
       << std::string(indent + 2, ' ') << "\"children\": " << (children ? "[" : "[]");
  _open.push_back(Level{children > 0, 0});
}

void JsonTreeSink::EndItem(int level) {
  std::size_t indent = NodeIndent(level);
  if (_open.back().hasChildren) _out << "\n" << std::string(indent + 2, ' ') << "]";
  _out << "\n" << std::string(indent, ' ') << "}";
  // Below the roots, the edge object that wraps the node is closed as well.
  if (level > 0) _out << "\n" << std::string(indent - 2, ' ') << "}";
  _open.pop_back();
}

void JsonTreeSink::Finish(bool complete) {
  Open();
  // A walk that stopped leaves items open: close them, so that what was
  // written stays one JSON document.
  while (!_open.empty())
    EndItem(static_cast<int>(_open.size()) - 1);
  _out << (_roots ? "\n  ]" : "]");
  // Written only for a walk that stopped early; a missing key means the structure is complete.
  if (!complete) _out << ",\n  \"complete\": false";
  _out << "\n}\n";
  _out.flush();
}

// ---- DOT --------------------------------------------------------------------

DotTreeSink::DotTreeSink(const RenderOptions&, std::ostream& out) : _out(out) {
  // The header goes out on construction, so Finish has to be called for the graph to be closed.
  // The options are not used: positions do not appear in this form.
  _out << "digraph vorpdi {\n  rankdir=LR;\n  node [fontname=\"Helvetica\", fontsize=10];\n"
          "  edge [fontname=\"Helvetica\", fontsize=9];\n";
}

void DotTreeSink::Item(const TreeEdge* edge, const TreeNode& node, int level, bool, std::size_t) {
  // A node is declared once per id, with the label of its first appearance; later appearances only
  // add edges.
  if (_declared.insert(node.id).second) {
    std::string label = node.name + "\n" + node.itemType;
    if (!node.classBehavior.empty()) label += " / " + node.classBehavior;
    if (node.pdmState) label += "\npdm " + std::to_string(*node.pdmState);
    if (node.missing) label += "\n(missing)";
    if (node.notLoaded) label += "\n(not loaded)";
    _out << "  n" << node.id << " [label=" << DotQuote(label)
         << (node.isRoot ? ", shape=box" : ", shape=ellipse")
         << (node.missing ? ", style=dashed" : "") << "];\n";
  }
  _ids.resize(static_cast<std::size_t>(level) + 1);
  _ids[level] = node.id;
  if (!edge) return;
  std::string label = edge->linkBehavior;
  if (!edge->instanceName.empty()) label += "\n" + edge->instanceName;
  if (edge->quantity != 1) label += " x" + std::to_string(edge->quantity);
  int from = _ids[level - 1];
  // Edges equal in both ends, label and cycle mark are drawn once; a different instance name or
  // quantity makes a separate edge.
  if (!_edges.emplace(from, node.id, label, node.cycle).second) return;
  _out << "  n" << from << " -> n" << node.id << " [label=" << DotQuote(label)
       << (node.cycle ? ", style=dashed" : "") << "];\n";
}

void DotTreeSink::Finish(bool) {
  _out << "}\n";
  _out.flush();
}
