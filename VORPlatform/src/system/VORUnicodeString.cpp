#include "VORUnicodeString.h"

#include <cctype>
#include <charconv>

namespace {
char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
} // namespace

int VORUnicodeString::GetLengthInChar() const {
  int count = 0;
  for (unsigned char c : _s)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

int VORUnicodeString::Search(std::string_view what, int from) const {
  if (from < 0) from = 0;
  if (static_cast<std::size_t>(from) > _s.size()) return -1;
  std::size_t at = _s.find(what, static_cast<std::size_t>(from));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int VORUnicodeString::SearchLast(std::string_view what) const {
  std::size_t at = _s.rfind(what);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

VORUnicodeString VORUnicodeString::SubString(int start, int count) const {
  if (start < 0) start = 0;
  if (static_cast<std::size_t>(start) >= _s.size() || count == 0) return {};
  std::size_t n = count < 0 ? std::string::npos : static_cast<std::size_t>(count);
  return VORUnicodeString(_s.substr(static_cast<std::size_t>(start), n));
}

int VORUnicodeString::ReplaceAll(std::string_view what, std::string_view by) {
  if (what.empty()) return 0;
  int count = 0;
  std::size_t at = 0;
  while ((at = _s.find(what, at)) != std::string::npos) {
    _s.replace(at, what.size(), by);
    at += by.size();
    ++count;
  }
  return count;
}

VORUnicodeString VORUnicodeString::ToUpper() const {
  std::string out = _s;
  for (char& c : out)
    c = Upper(c);
  return out;
}

VORUnicodeString VORUnicodeString::ToLower() const {
  std::string out = _s;
  for (char& c : out)
    c = Lower(c);
  return out;
}

VORUnicodeString VORUnicodeString::StripSpaces() const {
  std::size_t first = _s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  std::size_t last = _s.find_last_not_of(' ');
  return VORUnicodeString(_s.substr(first, last - first + 1));
}

int VORUnicodeString::CompareNoCase(const VORUnicodeString& other) const {
  std::size_t n = std::min(_s.size(), other._s.size());
  for (std::size_t i = 0; i < n; ++i) {
    char a = Lower(_s[i]), b = Lower(other._s[i]);
    if (a != b) return static_cast<unsigned char>(a) < static_cast<unsigned char>(b) ? -1 : 1;
  }
  if (_s.size() == other._s.size()) return 0;
  return _s.size() < other._s.size() ? -1 : 1;
}

bool VORUnicodeString::ToInt(long long& value) const {
  const char* first = _s.data();
  const char* last = first + _s.size();
  auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end == last && first != last;
}
