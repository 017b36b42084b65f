/*
 * Makes text safe to print on one line and gives JSON output a common start and a single
 * serializer, so a value reads the same as a string or on a stream.
 */
#include "Output.h"

#include <ostream>

std::string EscapeControl(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Read as unsigned, UTF-8 bytes from 0x80 up stay above 0x20 and pass through unchanged.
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
      out += "\\x";
      // High nibble first: 0x1b becomes \x1b.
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
