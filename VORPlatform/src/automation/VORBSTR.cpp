#include "VORBSTR.h"

#include "VORUnicodeString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

long g_live = 0;

// The length (in bytes) sits in the four bytes before the text, and the
// text ends with a 0 unit that the length does not count.
const std::uint32_t* Header(const char16_t* text) {
  return reinterpret_cast<const std::uint32_t*>(text) - 1;
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    // The sequence must fit: its continuation bytes are text[i+1..i+extra].
    bool bad = extra < 0 || i + extra >= text.size();
    char32_t c = 0;
    if (!bad) {
      c = extra == 0 ? lead : lead & (0x3F >> extra);
      for (int k = 1; k <= extra; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) bad = true;
        c = (c << 6) | (next & 0x3F);
      }
    }
    // The shortest form only: an overlong sequence would smuggle in a
    // character (a "/", a NUL) that a check of the bytes does not see.
    static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (bad || c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      AppendUtf16(out, 0xFFFD);
      ++i;
      continue;
    }
    AppendUtf16(out, c);
    i += extra + 1;
  }
  return out;
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(const char16_t* text, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

} // namespace

VORBSTR VORSysAllocStringLen(const char16_t* text, std::size_t length) {
  if (length > 0x3FFFFFFF) return nullptr;
  void* block = std::malloc(sizeof(std::uint32_t) + (length + 1) * sizeof(char16_t));
  if (!block) return nullptr;
  auto* header = static_cast<std::uint32_t*>(block);
  *header = static_cast<std::uint32_t>(length * sizeof(char16_t));
  auto* chars = reinterpret_cast<char16_t*>(header + 1);
  if (text && length)
    std::memcpy(chars, text, length * sizeof(char16_t));
  else if (length)
    std::memset(chars, 0, length * sizeof(char16_t));
  chars[length] = 0;
  ++g_live;
  return chars;
}

VORBSTR VORSysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  return VORSysAllocStringLen(text, std::char_traits<char16_t>::length(text));
}

void VORSysFreeString(VORBSTR text) {
  if (!text) return;
  --g_live;
  std::free(const_cast<std::uint32_t*>(Header(text)));
}

std::size_t VORSysStringLen(const char16_t* text) {
  return text ? *Header(text) / sizeof(char16_t) : 0;
}

long VORBSTRLiveCount() {
  return g_live;
}

VORAutoBSTR::VORAutoBSTR(std::string_view utf8) {
  std::u16string wide = ToUtf16(utf8);
  _text = VORSysAllocStringLen(wide.data(), wide.size());
}

VORBSTR& VORAutoBSTR::Out() {
  VORSysFreeString(_text);
  _text = nullptr;
  return _text;
}

// ---- VORUnicodeString ------------------------------------------------------

void VORUnicodeString::BuildFromBSTR(const char16_t* text) {
  _s = ToUtf8(text, VORSysStringLen(text));
}

HRESULT VORUnicodeString::ConvertToBSTR(VORBSTR* text) const {
  if (!text) return E_INVALIDARG;
  std::u16string wide = ToUtf16(_s);
  *text = VORSysAllocStringLen(wide.data(), wide.size());
  return *text ? S_OK : E_FAIL;
}
