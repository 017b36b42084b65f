// The one UTF-8/UTF-16 conversion of the system, and its users agreeing on
// it: automation strings, registry texts, the validity check of file texts.
#include "VORBSTR.h"
#include "VORRegistry.h"
#include "VORUnicodeString.h"
#include "VORUtf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One input with everything expected of it. For an invalid text, wide has one U+FFFD for each
// rejected byte, while the readable characters around them are kept.
struct Case {
  const char* what;
  std::string utf8;
  std::u16string wide; // what VORToUtf16 makes of it
  bool valid;
};

// The rows sit on the edges of the encoding. For example, E2 82 followed by z gives two
// replacement characters and then z: the cut sequence must not swallow the letter after it. The
// row with a NUL passes its length of 3, as the plain constructor would stop at the NUL.
const Case kCases[] = {
    {"ASCII", "a/b", u"a/b", true},
    {"an embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
    {"the shortest two-byte form", "\xC2\xA0", u"\u00A0", true},
    {"the shortest three-byte form", "\xE0\xA0\x80", u"\u0800", true},
    {"the last BMP character", "\xEF\xBF\xBF", u"\uFFFF", true},
    {"the first four-byte form", "\xF0\x90\x80\x80", u"\U00010000", true},
    {"the last character", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
    {"an overlong /", "\xC0\xAF", u"\uFFFD\uFFFD", false},
    {"an overlong NUL", "\xC0\x80", u"\uFFFD\uFFFD", false},
    {"an overlong / in three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
    {"an overlong / in four bytes", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"a five-byte lead", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"a lone continuation byte", "a\x80z", u"a\uFFFDz", false},
    {"a sequence cut short at the end", "a\xE2\x82", u"a\uFFFD\uFFFD", false},
    {"a sequence cut short by ASCII", "\xE2\x82z", u"\uFFFD\uFFFDz", false},
};

TEST(UtfTest, OneConversionForEveryUser) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VORToUtf16(c.utf8), c.wide);
    EXPECT_EQ(VORIsValidUtf8(c.utf8), c.valid);
    // This looks at the first character alone. The invalid rows that begin with 'a' therefore
    // still give a length, because their fault comes later.
    EXPECT_EQ(VORUtf8SequenceLength(c.utf8, 0) != 0, c.valid || c.utf8[0] == 'a');
    // Automation strings convert the same way, both ways.
    VORAutoBSTR text(c.utf8);
    // The length comes from the string itself, not from a search for the end, so an embedded NUL
    // survives.
    EXPECT_EQ(std::u16string(text, VORSysStringLen(text)), c.wide);
    VORUnicodeString back;
    back.BuildFromBSTR(text);
    // Rejected bytes come back as encoded replacement characters and not as the original bytes,
    // which is why the full round trip below is limited to valid texts.
    EXPECT_EQ(back.str(), VORFromUtf16(c.wide));
    if (c.valid) {
      EXPECT_EQ(VORFromUtf16(VORToUtf16(c.utf8)), c.utf8);
    }
  }
}

TEST(UtfTest, UnpairedSurrogatesBecomeReplacementCharacters) {
  // D800 needs a low half after it and finds y, and DC00 has no high half before it. Each becomes
  // one replacement character and y is kept.
  const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00};
  EXPECT_EQ(VORFromUtf16(std::u16string_view(lone, 4)), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
  // A proper pair: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four bytes in UTF-8.
  const char16_t pair[] = {0xD83D, 0xDE00};
  EXPECT_EQ(VORFromUtf16(std::u16string_view(pair, 2)), "\xF0\x9F\x98\x80");
  // A position at the end of the text has no sequence, so the length is 0.
  EXPECT_EQ(VORUtf8SequenceLength("ab", 2), 0u);
}

} // namespace
