// UTF-8 and UTF-16, converted one way for the whole system (registry values,
// automation strings, the texts of files): only the shortest form of each
// character is UTF-8, surrogates are no characters of their own, nothing past
// U+10FFFF exists.
#pragma once

#include "VORExport.h"

#include <string>
#include <string_view>

// UTF-8 to UTF-16; each byte of a malformed sequence becomes U+FFFD.
VOR_EXPORT std::u16string VORToUtf16(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
VOR_EXPORT std::string VORFromUtf16(std::u16string_view utf16);
// True when text is UTF-8 by the rules above (what VORToUtf16 converts
// without a replacement character of its own).
VOR_EXPORT bool VORIsValidUtf8(std::string_view text);
// The number of bytes of the character at text[pos] (pos < text.size()); 0
// when the bytes there are not UTF-8 by the rules above.
VOR_EXPORT std::size_t VORUtf8SequenceLength(std::string_view text, std::size_t pos);
