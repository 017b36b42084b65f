/*
 * Turns raw values into page text: escaped HTML, percent-encoded link parts, times, sizes and the
 * page shell. Escape walks its input one UTF-8 sequence at a time through Utf8Length, which also
 * decides what counts as broken. Page escapes the title but inserts body as it stands, so callers
 * must escape each value first.
 */
#include "VORServeHtml.h"

#include <cstdio>
#include <ctime>

namespace vorserve {

namespace {

// The length of the UTF-8 sequence at text[i], 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  // The high bits of the lead byte give the length; a continuation byte such as 0x80 fits no case
  // and gives 0.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  // A sequence cut off by the end of the text is refused here, before byte(i + k) could read past
  // it.
  if (n == 0 || i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((byte(i + k) >> 6) != 0x2) return 0;
  if (n == 2 && c < 0xC2) return 0;                                  // overlong
  if (n == 3 && c == 0xE0 && byte(i + 1) < 0xA0) return 0;           // overlong
  if (n == 3 && c == 0xED && byte(i + 1) >= 0xA0) return 0;          // surrogate
  // Refuses code points above U+10FFFF and four-byte forms of what fits in three.
  if (n == 4 && (c > 0xF4 || (c == 0xF0 && byte(i + 1) < 0x90) || (c == 0xF4 && byte(i + 1) >= 0x90)))
    return 0;
  return n;
}

} // namespace

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = Utf8Length(text, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Steps over one byte only, so decoding resumes at the next: the byte C3 followed by "("
      // gives U+FFFD and then "(".
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default:
      if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        out += hex;
      } else {
        out += static_cast<char>(c);
      }
    }
    ++i;
  }
  return out;
}

std::string UrlEncode(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // unsigned char keeps c >> 4 within 0 to 15: the bytes C3 A9 become %C3%A9.
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string Time(long long seconds) {
  // Zero or less counts as no time and leaves the text empty.
  if (seconds <= 0) return "";
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
  return text;
}

std::string Size(long long bytes) {
  char text[32];
  // Units are decimal: 999 gives "999 B", 12345 gives "12.3 kB".
  if (bytes < 1000) std::snprintf(text, sizeof text, "%lld B", bytes);
  else if (bytes < 1000 * 1000) std::snprintf(text, sizeof text, "%.1f kB", bytes / 1e3);
  else std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  return text;
}

std::string Page(std::string_view title, std::string_view body) {
  std::string out;
  out.reserve(body.size() + 600);
  out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>";
  out += Escape(title);
  out += " \xE2\x80\x94 vault</title><link rel=\"stylesheet\" href=\"/static/app.css\">"
         "<link rel=\"icon\" href=\"/static/favicon.svg\" type=\"image/svg+xml\">"
         "<script src=\"/static/app.js\" defer></script></head><body>"
         "<header><a class=\"brand\" href=\"/items\">Vault</a><nav>"
         "<a href=\"/items\">Items</a><a href=\"/log\">Log</a></nav></header><main>";
  out += body;
  out += "</main></body></html>\n";
  return out;
}

} // namespace vorserve
