/*
 * Allocates, measures and frees length-prefixed UTF-16 strings, and converts them to and from
 * VORUnicodeString's UTF-8. A VORBSTR points at its first character, past the start of its malloc
 * block, so it must be released with VORSysFreeString, which steps back to the header. Null counts
 * as length 0 and may be freed.
 */
#include "VORBSTR.h"

#include "VORUnicodeString.h"
#include "VORUtf.h"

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

} // namespace

VORBSTR VORSysAllocStringLen(const char16_t* text, std::size_t length) {
  // Keeps the byte count within the 32-bit header: 0x3FFFFFFF units make 0x7FFFFFFE bytes.
  if (length > 0x3FFFFFFF) return nullptr;
  // For "abc" this is 4 + (3 + 1) * 2 = 12 bytes, with 6 stored in the header.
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
  std::u16string wide = VORToUtf16(utf8);
  _text = VORSysAllocStringLen(wide.data(), wide.size());
}

// The held string is freed first, so a getter can overwrite the pointer without leaking it.
VORBSTR& VORAutoBSTR::Out() {
  VORSysFreeString(_text);
  _text = nullptr;
  return _text;
}

// ---- VORUnicodeString ------------------------------------------------------

void VORUnicodeString::BuildFromBSTR(const char16_t* text) {
  // The length comes from the header, so embedded 0 units survive.
  _s = VORFromUtf16(std::u16string_view(text, VORSysStringLen(text)));
}

HRESULT VORUnicodeString::ConvertToBSTR(VORBSTR* text) const {
  if (!text) return E_INVALIDARG;
  std::u16string wide = VORToUtf16(_s);
  *text = VORSysAllocStringLen(wide.data(), wide.size());
  return *text ? S_OK : E_FAIL;
}
