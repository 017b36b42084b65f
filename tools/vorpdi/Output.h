// What every command's output shares: text safe to print, and the JSON
// envelope.
#pragma once

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <string>

// A name or message for text output: control characters (newline, tab, NUL,
// ...) written as \n, \t, \x00 so that one item stays on one line.
std::string EscapeControl(const std::string& text);

// The envelope of a command's JSON output: an object whose first key is
// "format" (1). The command adds its own fields after it.
nlohmann::ordered_json JsonEnvelope();

// A JSON value as text, indented by 2; bytes that are not UTF-8 (a file name
// in another encoding) are written as U+FFFD instead of failing.
std::string JsonText(const nlohmann::ordered_json& value);
// A time (seconds since 1970) as "YYYY-MM-DD HH:MM:SS", in UTC.
std::string UtcTime(long long seconds);

// Writes JsonText(value) and a line feed.
void WriteJson(std::ostream& out, const nlohmann::ordered_json& value);

// Writes, byte for byte as WriteJson would, an object given member by member,
// with the elements of an array member given one by one: a long output is
// never held whole.
class JsonObjectStream {
public:
  explicit JsonObjectStream(std::ostream& out);
  void Member(const std::string& key, const nlohmann::ordered_json& value);
  void BeginArray(const std::string& key);
  void Element(const nlohmann::ordered_json& value);
  void EndArray();
  // Closes the object and writes the line feed.
  void End();

private:
  void Key(const std::string& key);
  std::ostream& _out;
  bool _members = false;  // a member was written
  bool _elements = false; // the open array has an element
};
