// The host's strings. VORUnicodeString holds UTF-8; VORString is the
// single-byte string used for catalog names, keys and dialog names.
// Positions are 0-based; a search that finds nothing answers -1.
#pragma once

#include "VORExport.h"
#include "VORResult.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The host's Unicode string (UTF-8 inside) and its operations.
class VOR_EXPORT VORUnicodeString {
public:
  VORUnicodeString() = default;
  VORUnicodeString(const char* text) : _s(text ? text : "") {}
  VORUnicodeString(std::string text) : _s(std::move(text)) {}
  VORUnicodeString(std::string_view text) : _s(text) {}

  const std::string& str() const { return _s; }
  const char* c_str() const { return _s.c_str(); }
  // Length in bytes and in characters (code points).
  int GetLength() const { return static_cast<int>(_s.size()); }
  int GetLengthInChar() const;
  bool IsEmpty() const { return _s.empty(); }
  void Clear() { _s.clear(); }

  // Automation strings (VORBSTR.h): this string becomes the text of one (a
  // null one reads as empty), or a new one, owned by the caller, is made of it.
  void BuildFromBSTR(const char16_t* text);
  HRESULT ConvertToBSTR(char16_t** text) const;

  // 0-based byte position of the first (or last) occurrence of what at or after
  // from, or -1.
  int Search(std::string_view what, int from = 0) const;
  int SearchLast(std::string_view what) const;
  bool StartsWith(std::string_view prefix) const { return _s.starts_with(prefix); }
  bool EndsWith(std::string_view suffix) const { return _s.ends_with(suffix); }
  // count bytes from position start (clamped to the string).
  VORUnicodeString SubString(int start, int count = -1) const;
  // Replaces every occurrence of what by by; answers the number replaced.
  int ReplaceAll(std::string_view what, std::string_view by);
  VORUnicodeString ToUpper() const;
  VORUnicodeString ToLower() const;
  // Strips spaces (only ' ') from both ends.
  VORUnicodeString StripSpaces() const;
  // The host's string comparison: 0 no match, 1 the same text, 2 the same
  // text up to ASCII letter case. Every comparison the library makes "by the
  // host comparison" is this one.
  int Compare(const VORUnicodeString& other) const {
    if (_s == other._s) return 1;
    return CompareNoCase(other) == 0 ? 2 : 0;
  }
  // <0, 0, >0 as strcmp, ignoring ASCII case.
  int CompareNoCase(const VORUnicodeString& other) const;
  bool EqualsNoCase(const VORUnicodeString& other) const { return CompareNoCase(other) == 0; }

  // Numbers.
  static VORUnicodeString FromInt(long long value) { return std::to_string(value); }
  bool ToInt(long long& value) const;

  VORUnicodeString& Append(std::string_view text) {
    _s.append(text);
    return *this;
  }
  VORUnicodeString& operator+=(const VORUnicodeString& other) { return Append(other._s); }
  VORUnicodeString& operator+=(const char* text) { return Append(text ? text : ""); }
  friend VORUnicodeString operator+(VORUnicodeString a, const VORUnicodeString& b) {
    a += b;
    return a;
  }
  friend VORUnicodeString operator+(VORUnicodeString a, const char* b) {
    a += b;
    return a;
  }
  friend VORUnicodeString operator+(const char* a, const VORUnicodeString& b) {
    return VORUnicodeString(a) + b;
  }

  bool operator==(const VORUnicodeString& other) const { return _s == other._s; }
  bool operator==(const char* other) const { return other && _s == other; }
  auto operator<=>(const VORUnicodeString& other) const { return _s <=> other._s; }
  operator std::string_view() const { return _s; }

private:
  std::string _s;
};

// A single-byte string of the host.
class VOR_EXPORT VORString {
public:
  VORString() = default;
  VORString(const char* text) : _s(text ? text : "") {}
  VORString(std::string text) : _s(std::move(text)) {}
  explicit VORString(const VORUnicodeString& text) : _s(text.str()) {}

  const std::string& str() const { return _s; }
  const char* c_str() const { return _s.c_str(); }
  int GetLength() const { return static_cast<int>(_s.size()); }
  bool IsEmpty() const { return _s.empty(); }
  VORUnicodeString ToUnicode() const { return VORUnicodeString(_s); }
  VORString& operator+=(const VORString& other) {
    _s += other._s;
    return *this;
  }
  friend VORString operator+(VORString a, const VORString& b) {
    a += b;
    return a;
  }
  bool operator==(const VORString& other) const { return _s == other._s; }
  bool operator==(const char* other) const { return other && _s == other; }
  auto operator<=>(const VORString& other) const { return _s <=> other._s; }

private:
  std::string _s;
};

// The hash of a VORUnicodeString, for the standard unordered containers.
template <> struct std::hash<VORUnicodeString> {
  std::size_t operator()(const VORUnicodeString& s) const noexcept {
    return std::hash<std::string>()(s.str());
  }
};
#if defined(__GLIBCXX__)
// Hashed containers keep each key's hash beside it, as they do for std::string
// keys: a lookup then compares the text only of a key whose hash matches,
// instead of the text of every key in the bucket (paths of one folder share
// their length and a long prefix, and their texts are seldom in the caches).
template <> struct std::__is_fast_hash<std::hash<VORUnicodeString>> : std::false_type {};
#endif
// The hash of a VORString, for the standard unordered containers.
template <> struct std::hash<VORString> {
  std::size_t operator()(const VORString& s) const noexcept {
    return std::hash<std::string>()(s.str());
  }
};
