/*
 * Turns values into the text that commands print: escaped names, indented JSON and UTC times.
 * JsonObjectStream writes an object in pieces and remembers only whether a comma is due, so its
 * hand-made line breaks and indents have to agree with what JsonText lays out for a whole value.
 * Callers keep the order themselves: BeginArray, its elements, EndArray before the next member,
 * and End last.
 */
#include "Output.h"

#include <ctime>
#include <ostream>

std::string EscapeControl(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Read as unsigned, so UTF-8 bytes from 0x80 up pass unchanged; as negative signed values they
  // would fall below 0x20 and be escaped.
  for (unsigned char c : text) {
    if (c >= 0x20 && c != 0x7f) {
      out += static_cast<char>(c);
      continue;
    }
    switch (c) {
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default: {
      static const char digits[] = "0123456789abcdef";
      // High half first: byte 0x1b becomes \x1b.
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    }
  }
  return out;
}

nlohmann::ordered_json JsonEnvelope() {
  nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
  envelope["format"] = 1;
  return envelope;
}

std::string JsonText(const nlohmann::ordered_json& value) {
  return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void WriteJson(std::ostream& out, const nlohmann::ordered_json& value) {
  out << JsonText(value) << "\n";
}

namespace {

// JsonText of a value nested at a depth: every line after the first indented
// by the depth.
void WriteNested(std::ostream& out, const nlohmann::ordered_json& value, const char* indent) {
  // A raw line feed in the dump is only layout, since JSON strings hold theirs escaped, so
  // indenting after each one cannot alter a value.
  const std::string text = JsonText(value);
  std::size_t start = 0;
  for (std::size_t newline; (newline = text.find('\n', start)) != std::string::npos;
       start = newline + 1) {
    out.write(text.data() + start, static_cast<std::streamsize>(newline + 1 - start));
    out << indent;
  }
  out.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
}

} // namespace

JsonObjectStream::JsonObjectStream(std::ostream& out) : _out(out) {
  _out << '{';
}

void JsonObjectStream::Key(const std::string& key) {
  _out << (_members ? ",\n  " : "\n  ") << JsonText(key) << ": ";
  _members = true;
}

void JsonObjectStream::Member(const std::string& key, const nlohmann::ordered_json& value) {
  Key(key);
  WriteNested(_out, value, "  ");
}

void JsonObjectStream::BeginArray(const std::string& key) {
  Key(key);
  _out << '[';
  // Reset for each array, or a second one would start with a comma.
  _elements = false;
}

void JsonObjectStream::Element(const nlohmann::ordered_json& value) {
  _out << (_elements ? ",\n    " : "\n    ");
  _elements = true;
  WriteNested(_out, value, "    ");
}

void JsonObjectStream::EndArray() {
  // An empty array closes on the same line, as [], which is how the dump writes it.
  _out << (_elements ? "\n  ]" : "]");
}

void JsonObjectStream::End() {
  _out << (_members ? "\n}\n" : "}\n");
}

std::string UtcTime(long long seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  // A time past the calendar the system can spell (a forged row) is said so,
  // never printed as a date that does not exist.
  if (static_cast<long long>(t) != seconds || !gmtime_r(&t, &utc) || utc.tm_year > 9999 - 1900)
    return "(a time past the calendar: " + std::to_string(seconds) + " s)";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}
