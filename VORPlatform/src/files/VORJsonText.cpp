#include "VORJsonText.h"

#include "VORJsonChecks.h"

#include <vector>

using json = nlohmann::json;

namespace {

// Why the parser refused a text of size bytes, in words: a text that ends
// before its document is said to be cut short, a number past what a double
// holds is named, shown in part; the parser's own tag says nothing to a user.
std::string Refusal(const nlohmann::detail::exception& error, const std::string& token,
                    std::size_t size) {
  if (const auto* syntax = dynamic_cast<const json::parse_error*>(&error)) {
    if (size == 0) return "(file): empty, not a JSON document";
    if (syntax->byte > size)
      return "(file): not a JSON document (it ends after " + std::to_string(size) +
             " bytes, before the document does: cut short?)";
    return "(file): not a JSON document (syntax error at byte " + std::to_string(syntax->byte) +
           ")";
  }
  if (error.id == 406) {
    std::string shown = token.size() > 40 ? token.substr(0, 40) + "..." : token;
    return "(file): not a JSON document (the number " + shown +
           " is past the range of a number a document can hold)";
  }
  std::string what = error.what();
  std::size_t tag = what.find("] ");
  return "(file): not a JSON document (" +
         (tag == std::string::npos ? what : what.substr(tag + 2)) + ")";
}

// Builds the value of a JSON text event by event, refusing a key given twice
// in one object. Each value is placed once where it belongs: the whole read
// is linear in the text, however long its arrays are.
class Builder {
public:
  Builder(json& root, std::size_t size) : _root(root), _size(size) {}

  bool null() { return Put(nullptr); }
  bool boolean(bool value) { return Put(value); }
  bool number_integer(json::number_integer_t value) { return Put(value); }
  bool number_unsigned(json::number_unsigned_t value) { return Put(value); }
  bool number_float(json::number_float_t value, const std::string&) { return Put(value); }
  bool string(std::string& value) { return Put(std::move(value)); }
  bool binary(json::binary_t& value) { return Put(json::binary(std::move(value))); }
  bool start_object(std::size_t) {
    _open.push_back({Put(json::object()), {}});
    return true;
  }
  bool key(std::string& key) {
    Open& open = _open.back();
    auto& members = open.value->get_ref<json::object_t&>();
    auto [at, inserted] = members.try_emplace(std::move(key));
    open.key = at->first;
    if (!inserted) {
      _duplicate = Field();
      return false;
    }
    _slot = &at->second;
    return true;
  }
  bool end_object() {
    _open.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    _open.push_back({Put(json::array()), {}});
    return true;
  }
  bool end_array() {
    _open.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string& token,
                   const nlohmann::detail::exception& error) {
    _problem = Refusal(error, token, _size);
    return false;
  }

  // Why the text was refused.
  std::string Problem() const {
    if (!_duplicate.empty()) return _duplicate + ": duplicate field";
    return _problem.empty() ? "(file): not a JSON document" : _problem;
  }

private:
  // An object or array being read, and of an object the member being read.
  struct Open {
    json* value;
    std::string key;
  };

  template <class Value> json* Put(Value&& value) {
    if (_open.empty()) {
      _root = json(std::forward<Value>(value));
      return &_root;
    }
    json& parent = *_open.back().value;
    if (parent.is_array()) {
      auto& elements = parent.get_ref<json::array_t&>();
      elements.emplace_back(std::forward<Value>(value));
      return &elements.back();
    }
    *_slot = json(std::forward<Value>(value));
    return _slot;
  }

  // The field being read ("product.instances[1].name"), for messages.
  std::string Field() const {
    std::string field;
    for (const Open& open : _open) {
      if (open.value->is_object())
        field += (field.empty() ? "" : ".") + open.key;
      else
        field += "[" + std::to_string(open.value->size() - 1) + "]";
    }
    return field;
  }

  json& _root;
  std::size_t _size; // of the text, to tell a text cut short
  std::vector<Open> _open;
  json* _slot = nullptr; // where the value of the member being read goes
  std::string _duplicate;
  std::string _problem;
};

} // namespace


namespace {

// True when every string of a value, keys too, is UTF-8: the usual answer,
// found without spelling out a field.
template <class Json> bool AllValid(const Json& value) {
  if (value.is_string()) return VORIsValidUtf8(value.template get_ref<const std::string&>());
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it)
      if (!VORIsValidUtf8(it.key()) || !AllValid(it.value())) return false;
  } else if (value.is_array()) {
    for (const auto& element : value)
      if (!AllValid(element)) return false;
  }
  return true;
}

template <class Json> std::string FindInvalid(const Json& value, const std::string& field) {
  if (value.is_string()) return VORIsValidUtf8(value.template get_ref<const std::string&>()) ? "" : field;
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
  json parsed;
  Builder builder(parsed, text.size());
  bool read = false;
  try {
    read = json::sax_parse(text, &builder);
  } catch (const json::exception& e) {
    problem = Refusal(e, "", text.size());
    return false;
  }
  if (!read) {
    problem = builder.Problem();
    return false;
  }
  value = std::move(parsed);
  return true;
}

std::string VORFindInvalidUtf8(const json& value) {
  return AllValid(value) ? "" : FindInvalid(value, "");
}

std::string VORFindInvalidUtf8(const nlohmann::ordered_json& value) {
  return AllValid(value) ? "" : FindInvalid(value, "");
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
