/*
 * Compares a JSON text with a value, and rewrites a JSON text so that unchanged parts keep their
 * exact spelling. The comparison runs the parser's events against the value. For a rewrite,
 * Scanner records where each value lies, Rewriter learns the text's indentation from the root, and
 * Emit then walks the positions beside the old and new values, copying what is equal and rendering
 * what is not. Layout has to come before Emit, since new values are rendered in the style it
 * finds.
 */
#include "VORJsonEdit.h"

#include <cmath>
#include <cstdint>
#include <vector>

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

// ---- equivalence ------------------------------------------------------------------

template <class A, class B> bool SameNumber(const A& a, const B& b) {
  // One float is enough to compare both as doubles, so 1 equals 1.0.
  if (a.is_number_float() || b.is_number_float())
    return a.template get<double>() == b.template get<double>();
  // The library's is_number_integer is also true for unsigned numbers, and a large one read as
  // int64 would look negative, so unsigned numbers are ruled out first.
  const bool aNegative = a.is_number_integer() && !a.is_number_unsigned() &&
                         a.template get<std::int64_t>() < 0;
  const bool bNegative = b.is_number_integer() && !b.is_number_unsigned() &&
                         b.template get<std::int64_t>() < 0;
  // A negative number equals only a negative one. Without this, -1 and 18446744073709551615 would
  // match, having the same 64 bits. Past this point both are non-negative, so signed 5 equals
  // unsigned 5.
  if (aNegative || bNegative)
    return aNegative && bNegative && a.template get<std::int64_t>() == b.template get<std::int64_t>();
  return a.template get<std::uint64_t>() == b.template get<std::uint64_t>();
}

// Reads a text event by event against a value, without building the text's
// own: stops at the first difference.
class EquivalentText {
public:
  explicit EquivalentText(const ojson& value) : _root(value) {}

  bool null() { return Scalar(ojson(nullptr)); }
  bool boolean(bool value) { return Scalar(ojson(value)); }
  bool number_integer(json::number_integer_t value) { return Scalar(ojson(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return Scalar(ojson(value)); }
  bool number_float(json::number_float_t value, const std::string&) { return Scalar(ojson(value)); }
  bool string(std::string& value) {
    const ojson* expected = Next();
    return expected && expected->is_string() && expected->get_ref<const std::string&>() == value;
  }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return Open(true); }
  bool key(std::string& key) {
    Frame& frame = _frames.back();
    const auto& members = frame.value->get_ref<const ojson::object_t&>();
    auto found = members.find(key);
    if (found == members.end()) return false;
    // The members of an ordered_json object lie in a vector, so the distance from its start is the
    // member's index in seen.
    const auto index = static_cast<std::size_t>(found - members.begin());
    if (frame.seen[index]) return false; // a key given twice
    frame.seen[index] = true;
    // Kept for the event that follows the key, where Next hands it out as the expected value.
    frame.member = &found->second;
    ++frame.count;
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

private:
  struct Frame {
    const ojson* value;
    const ojson* member = nullptr; // of an object: the value of the key just read
    std::size_t count = 0;         // members or elements read
    std::vector<bool> seen;        // of an object: its members read
  };
  // The value the next event of the text stands for.
  const ojson* Next() {
    // The first event is matched with the root. Once the root is complete, nothing more is
    // expected.
    if (_frames.empty()) return _started ? nullptr : (_started = true, &_root);
    Frame& frame = _frames.back();
    if (frame.value->is_object()) {
      const ojson* member = frame.member;
      // Cleared so that one key answers for one value.
      frame.member = nullptr;
      return member;
    }
    // The text has more elements than the value: null tells the caller that they differ.
    if (frame.count >= frame.value->size()) return nullptr;
    return &(*frame.value)[frame.count++];
  }
  bool Scalar(const ojson& value) {
    const ojson* expected = Next();
    if (!expected) return false;
    if (expected->is_number() && value.is_number()) return SameNumber(*expected, value);
    return *expected == value;
  }
  bool Open(bool object) {
    const ojson* expected = Next();
    if (!expected || (object ? !expected->is_object() : !expected->is_array())) return false;
    // Only objects need the seen flags, since array elements are matched by position.
    _frames.push_back({expected, nullptr, 0, std::vector<bool>(object ? expected->size() : 0)});
    return true;
  }
  // Comparing counts is enough to find a missing member, because key() has already refused unknown
  // and repeated keys.
  bool Close() {
    // Every member or element read.
    const bool whole = _frames.back().count == _frames.back().value->size();
    _frames.pop_back();
    return whole;
  }

  const ojson& _root;
  std::vector<Frame> _frames;
  bool _started = false;
};

// ---- where each value lies in the text ---------------------------------------------

struct Node {
  // The end is one past the value's last character, so end - begin is its length.
  enum class Kind { Object, Array, Scalar } kind = Kind::Scalar;
  std::size_t begin = 0, end = 0; // the value's text
  // An object's members: their keys, where each key's text starts, and their
  // values; an array's elements in values.
  std::vector<std::string> keys;
  // Each points at the key's opening quote. The three vectors run in parallel for an object; the
  // two for keys stay empty for an array.
  std::vector<std::size_t> keyBegins;
  std::vector<Node> values;
};

// Finds positions and checks only the structure: a bare scalar is whatever runs up to a comma, a
// closing bracket or white space, with no check of its spelling.
class Scanner {
public:
  explicit Scanner(const std::string& text) : _text(text) {}

  bool Document(Node& root) {
    Space();
    if (!Value(root, 0)) return false;
    Space();
    // Anything but white space after the root makes the scan fail.
    return _at == _text.size();
  }

private:
  void Space() {
    while (_at < _text.size() && (_text[_at] == ' ' || _text[_at] == '\t' || _text[_at] == '\n' ||
                                  _text[_at] == '\r'))
      ++_at;
  }
  bool String() {
    if (_at >= _text.size() || _text[_at] != '"') return false;
    for (++_at; _at < _text.size(); ++_at) {
      // Steps over the escaped character too, so that \" does not end the string. On success the
      // position is one past the closing quote.
      if (_text[_at] == '\\')
        ++_at;
      else if (_text[_at] == '"') {
        ++_at;
        return true;
      }
    }
    return false;
  }
  bool Value(Node& node, int depth) {
    // Bounds the recursion; the root has depth 0.
    if (depth > 512 || _at >= _text.size()) return false;
    node.begin = _at;
    const char c = _text[_at];
    if (c == '{' || c == '[') {
      const bool object = c == '{';
      node.kind = object ? Node::Kind::Object : Node::Kind::Array;
      ++_at;
      Space();
      const char close = object ? '}' : ']';
      if (_at < _text.size() && _text[_at] == close) {
        node.end = ++_at;
        return true;
      }
      for (;;) {
        if (object) {
          const std::size_t keyBegin = _at;
          if (!String()) return false;
          // The key without its quotes: a two-letter key starting at 10 leaves the position at 14,
          // and 14 - 10 - 2 = 2 characters.
          std::string key = _text.substr(keyBegin + 1, _at - keyBegin - 2);
          // Keys are looked up in the values by their decoded form, so one with an escape goes
          // through the parser. The others are already in that form.
          if (key.find('\\') != std::string::npos) {
            json decoded = json::parse(_text.substr(keyBegin, _at - keyBegin), nullptr, false);
            if (!decoded.is_string()) return false;
            key = decoded.get<std::string>();
          }
          node.keys.push_back(std::move(key));
          node.keyBegins.push_back(keyBegin);
          Space();
          if (_at >= _text.size() || _text[_at] != ':') return false;
          ++_at;
          Space();
        }
        node.values.emplace_back();
        // The reference to the new node stays valid during the call, which adds only to that
        // node's own vectors.
        if (!Value(node.values.back(), depth + 1)) return false;
        Space();
        if (_at >= _text.size()) return false;
        if (_text[_at] == close) {
          node.end = ++_at;
          return true;
        }
        if (_text[_at] != ',') return false;
        ++_at;
        Space();
      }
    }
    if (c == '"') {
      if (!String()) return false;
    } else {
      while (_at < _text.size() && _text[_at] != ',' && _text[_at] != ']' && _text[_at] != '}' &&
             _text[_at] != ' ' && _text[_at] != '\t' && _text[_at] != '\n' && _text[_at] != '\r')
        ++_at;
      // An empty run means that no value stands here, as after the comma in [1,].
      if (_at == node.begin) return false;
    }
    node.end = _at;
    return true;
  }

  const std::string& _text;
  std::size_t _at = 0;
};

// ---- writing the changes -------------------------------------------------------------

class Rewriter {
public:
  explicit Rewriter(const std::string& text) : _text(text) {}

  // Learns the style for new values from the root alone. An empty root tells nothing and leaves
  // the default of two spaces.
  void Layout(const Node& root) {
    // The unit of indentation: how far the root's first member or element is
    // indented; a text on one line stays on one line.
    if (root.values.empty()) return;
    const std::size_t first = root.kind == Node::Kind::Object ? root.keyBegins[0]
                                                              : root.values[0].begin;
    std::string open = _text.substr(root.begin + 1, first - root.begin - 1);
    std::size_t newline = open.rfind('\n');
    if (newline == std::string::npos) {
      // One line: spaced when the first member's colon or separator is.
      std::string spacing = open;
      if (root.kind == Node::Kind::Object)
        spacing += _text.substr(FirstKeyEnd(root), root.values[0].begin - FirstKeyEnd(root));
      if (root.values.size() > 1)
        spacing += _text.substr(root.values[0].end, Begin(root, 1) - root.values[0].end);
      // {"a":1,"b":2} has no space in these places and gives 1; {"a": 1} gives 2.
      _compact = spacing.find(' ') == std::string::npos ? 1 : 2;
      return;
    }
    std::string unit = open.substr(newline + 1);
    // The indentation must be one repeated character. A mix of tabs and spaces, or none at all,
    // keeps the default unit.
    if (!unit.empty() && unit.find_first_not_of(unit[0]) == std::string::npos) {
      _unitChar = unit[0];
      _unitWidth = static_cast<int>(unit.size());
    }
  }

  // Appends the text of after for the value at node. The before argument is what the text stood
  // for, or null when that is unknown, and indent is the indentation of the line on which the
  // value starts.
  void Emit(const Node& node, const ojson* before, const ojson& after, const std::string& indent,
            std::string& out) const {
    // Equal values are copied character by character, which keeps number spellings, escapes and
    // inner spacing.
    if (before && *before == after) {
      out.append(_text, node.begin, node.end - node.begin);
      return;
    }
    if (before && node.kind == Node::Kind::Object && before->is_object() && after.is_object()) {
      EmitObject(node, *before, after, indent, out);
      return;
    }
    // EmitArray pairs before with the text by position, so the two must have the same length.
    // Otherwise the whole array is rendered anew below.
    if (before && node.kind == Node::Kind::Array && before->is_array() && after.is_array() &&
        before->size() == node.values.size()) {
      EmitArray(node, *before, after, indent, out);
      return;
    }
    out += Render(after, indent);
  }

private:
  // One member or element of the result: its text, and the position of the
  // member or element of the text it comes from (-1: a new one).
  struct Item {
    std::string text;
    long from;
  };

  // A value on one line, spaced as a text on one line is: ", " and ": ".
  static void Spaced(const ojson& value, std::string& out) {
    if (value.is_object() && !value.empty()) {
      out += '{';
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) out += ", ";
        // Dumping the key as a JSON string supplies its quotes and escapes.
        out += ojson(it.key()).dump();
        out += ": ";
        Spaced(it.value(), out);
      }
      out += '}';
    } else if (value.is_array() && !value.empty()) {
      out += '[';
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) out += ", ";
        Spaced(value[i], out);
      }
      out += ']';
    } else {
      // Scalars and empty containers, where spacing makes no difference.
      out += value.dump();
    }
  }

  std::string Render(const ojson& value, const std::string& indent) const {
    if (_compact == 1) return value.dump();
    if (_compact == 2) {
      std::string out;
      Spaced(value, out);
      return out;
    }
    // The dump indents as if the value began at column 0, so the loop adds the surrounding
    // indentation after each line break. Breaks inside strings are dumped as escapes, so each one
    // met here belongs to the layout.
    std::string dumped = value.dump(_unitWidth, _unitChar);
    std::string out;
    out.reserve(dumped.size());
    for (char c : dumped) {
      out += c;
      if (c == '\n') out += indent;
    }
    return out;
  }
  std::string Unit() const { return std::string(static_cast<std::size_t>(_unitWidth), _unitChar); }

  // Where the members or elements of a node begin: keys for an object.
  std::size_t Begin(const Node& node, std::size_t i) const {
    return node.kind == Node::Kind::Object ? node.keyBegins[i] : node.values[i].begin;
  }

  // Joins items in the layout of node: its own spacing between members that
  // stay side by side, the spacing of its first separator elsewhere.
  void Join(const Node& node, const std::vector<Item>& items, const std::string& indent,
            std::string& out) const {
    const char open = node.kind == Node::Kind::Object ? '{' : '[';
    const char close = node.kind == Node::Kind::Object ? '}' : ']';
    // With no members left, the old inner spacing is dropped and the brackets stand together.
    if (items.empty()) {
      out += open;
      out += close;
      return;
    }
    const std::size_t n = node.values.size();
    std::string before, after, separator;
    if (n > 0) {
      // For [ 1, 2 ] both before and after are one space, and the separator below is a comma and a
      // space.
      before = _text.substr(node.begin + 1, Begin(node, 0) - node.begin - 1);
      after = _text.substr(node.values[n - 1].end, node.end - 1 - node.values[n - 1].end);
    } else if (_compact == 2) {
      // The container was empty, so its spacing comes from the style of the whole text. For a text
      // without spaces, both stay empty.
      before = after = " ";
    } else if (!_compact) {
      before = "\n" + indent + Unit();
      after = "\n" + indent;
    }
    // With fewer than two members there is no separator to copy, so one is made. On several lines
    // it is a comma followed by the spacing that leads to the first member.
    if (n > 1)
      separator = _text.substr(node.values[0].end, Begin(node, 1) - node.values[0].end);
    else if (_compact)
      separator = _compact == 2 ? ", " : ",";
    else
      separator = "," + before;
    out += open;
    out += before;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) {
        const Item& previous = items[i - 1];
        // Both were neighbours in the text, so the characters between them are copied. If member 2
        // of 0 to 3 is removed, 0 and 1 keep their own spacing, while 1 and 3 are joined by the
        // common separator.
        if (previous.from >= 0 && items[i].from == previous.from + 1) {
          const std::size_t end = node.values[static_cast<std::size_t>(previous.from)].end;
          out.append(_text, end, Begin(node, static_cast<std::size_t>(items[i].from)) - end);
        } else {
          out += separator;
        }
      }
      out += items[i].text;
    }
    out += after;
    out += close;
  }

  // The indentation of a node's members: the spacing before its first one,
  // else one unit more than the node's own.
  std::string Inner(const Node& node, const std::string& indent) const {
    if (!node.values.empty()) {
      const std::size_t first = Begin(node, 0);
      std::size_t line = _text.rfind('\n', first - 1);
      // A line break before the node's own start belongs to an outer container: the node then
      // opens on the same line as its first member, and the computed indentation is used.
      if (line != std::string::npos && line >= node.begin) return _text.substr(line + 1, first - line - 1);
    }
    return indent + Unit();
  }

  void EmitObject(const Node& node, const ojson& before, const ojson& after,
                  const std::string& indent, std::string& out) const {
    const std::string inner = Inner(node, indent);
    std::vector<Item> items;
    std::vector<std::string> keys; // of the items
    for (std::size_t i = 0; i < node.values.size(); ++i) {
      const std::string& key = node.keys[i];
      auto was = before.find(key);
      auto is = after.find(key);
      const Node& value = node.values[i];
      const std::size_t keyBegin = node.keyBegins[i];
      // The key, its colon and the spacing around it are kept as written; only the value may
      // change.
      std::string text = _text.substr(keyBegin, value.begin - keyBegin);
      if (is == after.end()) {
        // Gone from the document, or spelled out in the text where the
        // writer leaves the default, and still the default.
        if (was != before.end()) continue;
        text.append(_text, value.begin, value.end - value.begin);
      } else if (was != before.end()) {
        Emit(value, &*was, *is, inner, text);
      } else {
        // Spelled out in the text where the writer leaves the default, and
        // no longer the default: the text's own value tells what changed.
        ojson own = ojson::parse(_text.begin() + static_cast<long>(value.begin),
                                 _text.begin() + static_cast<long>(value.end), nullptr, false);
        // Text that does not parse gives a discarded value. The null passed then makes Emit render
        // the new value in full.
        Emit(value, own.is_discarded() ? nullptr : &own, *is, inner, text);
      }
      items.push_back({std::move(text), static_cast<long>(i)});
      keys.push_back(key);
    }
    // New members go after the member that comes before them in the writer's
    // order.
    std::string colon = ": ";
    if (!node.values.empty()) {
      const std::size_t at = FirstKeyEnd(node);
      // New members copy the first member's colon with its spacing, so "a" : 1 yields a colon with
      // a space on each side.
      colon = _text.substr(at, node.values[0].begin - at);
    } else if (_compact == 1) {
      colon = ":";
    }
    std::size_t place = 0; // where the next new member goes
    // With a and c in the text and a, b, c wanted, a sets place to 1, b is inserted there and
    // moves place to 2, and c is found in position 2.
    for (auto it = after.begin(); it != after.end(); ++it) {
      std::size_t found = 0;
      while (found < keys.size() && keys[found] != it.key())
        ++found;
      if (found < keys.size()) {
        place = found + 1;
        continue;
      }
      auto was = before.find(it.key());
      if (was != before.end() && *was == it.value()) continue; // a default the text leaves out
      Item item{ojson(it.key()).dump() + colon + Render(it.value(), inner), -1};
      items.insert(items.begin() + static_cast<long>(place), std::move(item));
      // Inserted at the same place as the item, so that keys and items stay parallel for the next
      // search.
      keys.insert(keys.begin() + static_cast<long>(place), it.key());
      // Several new members in a row thus keep their order.
      ++place;
    }
    Join(node, items, indent, out);
  }

  // Where the first key's text ends.
  std::size_t FirstKeyEnd(const Node& node) const {
    // Starts behind the opening quote and skips escaped characters, so that only the closing quote
    // ends the loop.
    std::size_t at = node.keyBegins[0] + 1;
    while (at < _text.size() && _text[at] != '"') {
      if (_text[at] == '\\') ++at;
      ++at;
    }
    return at + 1;
  }

  void EmitArray(const Node& node, const ojson& before, const ojson& after,
                 const std::string& indent, std::string& out) const {
    const std::string inner = Inner(node, indent);
    const std::size_t n0 = before.size(), n1 = after.size();
    std::size_t prefix = 0;
    // Equal elements at both ends are copied, and only the middle between them is rewritten.
    while (prefix < n0 && prefix < n1 && before[prefix] == after[prefix])
      ++prefix;
    std::size_t suffix = 0;
    // Counting only what the prefix left over keeps the two ends from overlapping. From [1,1] to
    // [1] the prefix is 1 and the suffix stays 0, so one element is dropped.
    while (suffix < n0 - prefix && suffix < n1 - prefix &&
           before[n0 - 1 - suffix] == after[n1 - 1 - suffix])
      ++suffix;
    std::vector<Item> items;
    auto copy = [&](std::size_t i) {
      const Node& value = node.values[i];
      items.push_back({_text.substr(value.begin, value.end - value.begin), static_cast<long>(i)});
    };
    for (std::size_t i = 0; i < prefix; ++i)
      copy(i);
    const std::size_t oldMiddle = n0 - prefix - suffix, newMiddle = n1 - prefix - suffix;
    // The middle is paired by position. From [1,2,3,4] to [1,9,4], prefix and suffix are 1, the
    // old middle has 2 elements and the new one 1: 9 takes the place of 2, and 3 is dropped. New
    // elements beyond the old middle are rendered whole.
    for (std::size_t k = 0; k < newMiddle; ++k) {
      Item item{{}, -1};
      if (k < oldMiddle) {
        item.from = static_cast<long>(prefix + k);
        Emit(node.values[prefix + k], &before[prefix + k], after[prefix + k], inner, item.text);
      } else {
        item.text = Render(after[prefix + k], inner);
      }
      items.push_back(std::move(item));
    }
    // The suffix keeps its positions in the old text, so Join can copy the spacing between its
    // elements.
    for (std::size_t i = n0 - suffix; i < n0; ++i)
      copy(i);
    Join(node, items, indent, out);
  }

  const std::string& _text;
  int _compact = 0; // 1: no spacing at all, 2: one line with spaces
  char _unitChar = ' ';
  int _unitWidth = 2;
};

} // namespace

// Member order and white space play no part, but a missing, extra or repeated key makes the answer
// false, as does text that does not parse.
bool VORJsonTextEquivalent(const std::string& text, const ojson& value) {
  EquivalentText check(value);
  try {
    return json::sax_parse(text, &check);
  } catch (const json::exception&) {
    return false;
  }
}

// The before value is what the text was read as. It may hold defaults that the text leaves out, or
// lack members that the text spells out; EmitObject deals with both.
bool VORJsonRewrite(const std::string& text, const ojson& before, const ojson& after,
                    std::string& result) {
  Node root;
  // A text that cannot be scanned is refused before result is touched.
  if (!Scanner(text).Document(root)) return false;
  Rewriter rewriter(text);
  rewriter.Layout(root);
  std::string out;
  out.reserve(text.size() + 64);
  // White space around the root, such as a final line break, is carried over unchanged.
  out.append(text, 0, root.begin);
  rewriter.Emit(root, &before, after, "", out);
  out.append(text, root.end, std::string::npos);
  result = std::move(out);
  return true;
}

// Whole numbers become integers, so that 3.0 is written as 3. Fractions, infinities, NaN and
// values from 2^53 up in size stay doubles, and so does -0.0, whose sign an integer would lose.
ojson VORJsonNumber(double value) {
  constexpr double kExact = 9007199254740992.0; // 2^53: every integer below is exact
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < kExact &&
      !(value == 0 && std::signbit(value)))
    return static_cast<std::int64_t>(value);
  return value;
}
