/*
 * Collects the key names of one section of an INI text into a list, leaving out the values. The
 * content is first brought to UTF-8 according to its byte-order mark, then read line by line while
 * a flag tells whether the wanted section is open. A section that occurs more than once
 * contributes each time, and names already in the list are not added again.
 */
#include "config/VORPdiIniParser.h"

#include "VORRegistry.h"

#include <unordered_set>

namespace {

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters stay intact whatever the
// locale.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// UTF-16 bytes (after the byte-order mark) as UTF-8; a lone surrogate or a
// trailing odd byte becomes U+FFFD.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    unsigned char a = static_cast<unsigned char>(bytes[i]);
    unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
    // The bytes 00 41 give "A" in big-endian order, and 41 00 give it in little-endian order.
    units += static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  }
  std::string out = VORFromUtf16(units);
  if (bytes.size() % 2) out += "\xEF\xBF\xBD";
  return out;
}

} // namespace

void VORPdiParseIniKeyNames(std::string_view content, std::string_view section,
                            std::vector<std::string>& keys) {
  // Must outlive the loop below, because content becomes a view into it after a conversion.
  std::string converted;
  if (content.size() >= 2 && static_cast<unsigned char>(content[0]) == 0xFF &&
      static_cast<unsigned char>(content[1]) == 0xFE) {
    converted = FromUtf16(content.substr(2), false);
    content = converted;
  } else if (content.size() >= 2 && static_cast<unsigned char>(content[0]) == 0xFE &&
             static_cast<unsigned char>(content[1]) == 0xFF) {
    converted = FromUtf16(content.substr(2), true);
    content = converted;
  } else if (content.starts_with("\xEF\xBB\xBF")) {
    content.remove_prefix(3);
  }

  // Lower-cased names already in keys, so each name is kept once.
  std::unordered_set<std::string> seen;
  for (const std::string& key : keys) {
    std::string lower = key;
    for (char& c : lower)
      c = Lower(c);
    seen.insert(std::move(lower));
  }

  bool inSection = false;
  while (!content.empty()) {
    // Either character ends a line, so CR LF yields an extra empty line, which is skipped.
    std::size_t end = content.find_first_of("\r\n");
    std::string_view line = Trim(content.substr(0, end));
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (line.empty()) continue;
    if (line.front() == '[') {
      std::string_view name = line.substr(1);
      std::size_t close = name.find(']');
      // Without a closing bracket the rest of the line is the section name.
      if (close != std::string_view::npos) name = name.substr(0, close);
      inSection = EqualsNoCase(Trim(name), section);
      continue;
    }
    if (!inSection || line.front() == ';' || line.front() == '#') continue;
    // A line without "=" counts as a key in full, since find then returns npos.
    std::string_view key = Trim(line.substr(0, line.find('=')));
    if (key.empty()) continue;
    std::string lower(key);
    for (char& c : lower)
      c = Lower(c);
    // The first spelling is kept: "Path=1" followed by "PATH=2" adds only "Path".
    if (seen.insert(std::move(lower)).second) keys.emplace_back(key);
  }
}
