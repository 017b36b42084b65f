#include "VORJsonText.h"

#include "VORJsonChecks.h"

#include <unordered_set>
#include <vector>

using json = nlohmann::json;

namespace {

// Where the parser is: one frame per open object or array.
struct Frame {
  bool object = false;
  std::unordered_set<std::string> keys;
  std::string key;       // of an object: the member being read
  std::size_t index = 0; // of an array: the element being read
};

std::string FieldOf(const std::vector<Frame>& frames, std::size_t count) {
  std::string field;
  for (std::size_t i = 0; i < count; ++i) {
    const Frame& frame = frames[i];
    if (frame.object)
      field += (field.empty() ? "" : ".") + frame.key;
    else
      field += "[" + std::to_string(frame.index) + "]";
  }
  return field;
}

struct DuplicateKey {
  std::string field;
};

} // namespace

bool VORIsValidUtf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char c = s[i];
    std::size_t length = c < 0x80           ? 1
                         : (c >> 5) == 0x6  ? 2
                         : (c >> 4) == 0xe  ? 3
                         : (c >> 3) == 0x1e ? 4
                                            : 0;
    if (length == 0 || i + length > n) return false;
    unsigned code = length == 1 ? c : length == 2 ? c & 0x1f : length == 3 ? c & 0x0f : c & 0x07;
    for (std::size_t k = 1; k < length; ++k) {
      if ((s[i + k] & 0xc0) != 0x80) return false;
      code = code << 6 | (s[i + k] & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static const unsigned minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < minimum[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
      return false;
    i += length;
  }
  return true;
}

namespace {

std::string FindInvalid(const json& value, const std::string& field) {
  if (value.is_string()) return VORIsValidUtf8(value.get_ref<const std::string&>()) ? "" : field;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      std::string member = field.empty() ? it.key() : field + "." + it.key();
      if (!VORIsValidUtf8(it.key())) return member;
      std::string found = FindInvalid(it.value(), member);
      if (!found.empty()) return found;
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      std::string found = FindInvalid(value[i], field + "[" + std::to_string(i) + "]");
      if (!found.empty()) return found;
    }
  }
  return "";
}

} // namespace

bool VORParseJsonText(const std::string& text, json& value, std::string& problem) {
  std::vector<Frame> frames;
  auto completed = [&frames]() {
    if (!frames.empty() && !frames.back().object) ++frames.back().index;
  };
  json::parser_callback_t callback = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
    case json::parse_event_t::object_start:
      frames.push_back(Frame{true, {}, {}, 0});
      break;
    case json::parse_event_t::array_start:
      frames.push_back(Frame{false, {}, {}, 0});
      break;
    case json::parse_event_t::key: {
      Frame& frame = frames.back();
      frame.key = parsed.get<std::string>();
      if (!frame.keys.insert(frame.key).second) throw DuplicateKey{FieldOf(frames, frames.size())};
      break;
    }
    case json::parse_event_t::object_end:
    case json::parse_event_t::array_end:
      frames.pop_back();
      completed();
      break;
    case json::parse_event_t::value:
      completed();
      break;
    }
    return true;
  };
  try {
    value = json::parse(text, callback);
    return true;
  } catch (const DuplicateKey& duplicate) {
    problem = duplicate.field + ": duplicate field";
  } catch (const json::parse_error& e) {
    problem = "(file): not a JSON document (syntax error at byte " + std::to_string(e.byte) + ")";
  } catch (const json::exception& e) {
    problem = std::string("(file): not a JSON document (") + e.what() + ")";
  }
  return false;
}

std::string VORFindInvalidUtf8(const json& value) {
  return FindInvalid(value, "");
}

bool VORJsonInteger(const json& value, long long low, long long high, long long& out) {
  if (value.is_number_unsigned()) {
    auto number = value.get<unsigned long long>();
    if (high < 0 || number > static_cast<unsigned long long>(high)) return false;
    out = static_cast<long long>(number);
    return out >= low;
  }
  if (!value.is_number_integer()) return false;
  long long number = value.get<long long>();
  if (number < low || number > high) return false;
  out = number;
  return true;
}

std::string VORJsonNumberText(const json& value) {
  return value.dump();
}

bool VORFindDuplicateJsonKey(const std::string& text, std::string& field) {
  json value;
  std::string problem;
  if (VORParseJsonText(text, value, problem)) return false;
  const std::string suffix = ": duplicate field";
  if (problem.size() <= suffix.size() ||
      problem.compare(problem.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  field = problem.substr(0, problem.size() - suffix.size());
  return true;
}
