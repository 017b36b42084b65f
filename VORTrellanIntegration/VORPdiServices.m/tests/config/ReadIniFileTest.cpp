/*
 * Checks how the keys of one section of an INI file are collected and looked up. Each case writes
 * a file, constructs a reader from its path and a section name, and compares the list from
 * ReadKeyNames, and in some tests the answers of FindKeyName, with what is expected. The expected
 * trace texts hold constructor lines only, although they are compared after the queries, so
 * reading happens at construction and the queries trace nothing. The remaining tests cover large
 * sections, the syntax rules, UTF-16 input and readers that end up with no keys.
 */
#include "VORPdiReadIniFile.h"
#include "VORTestFixture.h"
#include "VORTrace.h"

#include <string>
#include <vector>

namespace {

class ReadIniFileTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    // The sink points at a member of the fixture and collects text from here on, so TearDown has
    // to detach it before the fixture, and the string with it, is destroyed.
    VORTrace::SetCaptureSink(&_traces);
  }
  void TearDown() override {
    VORTrace::SetCaptureSink(nullptr);
    VORTest::TearDown();
  }

  // The keys of a section of a file holding text.
  std::vector<std::string> Keys(const std::string& text, const char* section) {
    // Repeated calls reuse the name keys.ini. That works because each call writes its text first
    // and then builds a new reader on it.
    VORPdiReadIniFile reader(WriteFile("keys.ini", text).string(), section);
    VORListValVORUnicodeString keys;
    reader.ReadKeyNames(keys);
    std::vector<std::string> out;
    for (const VORUnicodeString& key : keys)
      out.push_back(key.str());
    return out;
  }

  std::string _traces;
};

using Names = std::vector<std::string>;

TEST_F(ReadIniFileTest, ReadsTheKeysOfASectionInFileOrder) {
  VORUnicodeString path = WriteFile("names.ini", "[first]\n"
                                                 "x=1\n"
                                                 "[Names]\n"
                                                 "alpha=1\n"
                                                 "beta=two words\n"
                                                 "gamma=\n"
                                                 "[last]\n"
                                                 "omega=1\n")
                              .string();
  // The whole trace text is compared at the end, so anything traced before the reader is built has
  // to go.
  _traces.clear();
  VORPdiReadIniFile reader(path, "Names");
  EXPECT_EQ(reader.GetIniFilePath(), path);
  EXPECT_EQ(reader.GetSectionName(), "Names");
  VORListValVORUnicodeString keys;
  reader.ReadKeyNames(keys);
  // gamma has nothing after its = and still counts as a key.
  EXPECT_EQ(keys, (VORListValVORUnicodeString{"alpha", "beta", "gamma"}));
  for (const char* key : {"alpha", "beta", "gamma"})
    EXPECT_EQ(reader.FindKeyName(key), 1) << key;
  // x and omega exist, but in the neighbouring sections. ALPHA differs from alpha only in case, so
  // this lookup is case-sensitive, unlike the matching of section names and of duplicate keys in
  // the syntax cases below.
  for (const char* key : {"delta", "x", "omega", "ALPHA", ""})
    EXPECT_EQ(reader.FindKeyName(key), 0) << key;
  EXPECT_EQ(_traces,
            "VORPdi_ReadIniFile: VORPdiReadIniFile::VORPdiReadIniFile ---->\n"
            "VORPdi_ReadIniFile: VORPdiReadIniFile::VORPdiReadIniFile. Successfully read all keys "
            "under the section\n"
            "VORPdi_ReadIniFile: alpha\n"
            "VORPdi_ReadIniFile: beta\n"
            "VORPdi_ReadIniFile: gamma\n"
            "VORPdi_ReadIniFile: <---- VORPdiReadIniFile::VORPdiReadIniFile\n");
}

TEST_F(ReadIniFileTest, LargeSectionsAreReadWhole) {
  // Far beyond the 4096 characters that a fixed buffer would hold.
  std::string text = "[Big]\n";
  Names expected;
  // The names alone come to 48890 characters: 2000 times the 21 of the prefix, plus 6890 digits.
  for (int i = 0; i < 2000; ++i) {
    std::string key = "Document_name_number_" + std::to_string(i);
    text += key + "=" + std::to_string(i) + "\n";
    expected.push_back(key);
  }
  EXPECT_EQ(Keys(text, "Big"), expected);
}

TEST_F(ReadIniFileTest, FollowsTheProfileFileSyntax) {
  // Each row gives a file text, the section to read and the keys expected in file order; the name
  // only labels a failure. In the duplicates row, A=2 and a=3 both match the earlier a when case
  // is ignored, so the first spelling stays and the result is a, b.
  struct {
    const char* name;
    std::string text;
    const char* section;
    Names expected;
  } cases[] = {
      {"section names ignore case", "[NAMES]\na=1\n", "names", {"a"}},
      {"blanks around names", "  [ Names ]  \n  a  =  1 \n\tb\t=2\n", "Names", {"a", "b"}},
      {"comments and blank lines", "[S]\n; c=1\n# d=1\n\na=1\n   ;e\n", "S", {"a"}},
      {"a bare name is a key", "[S]\nalpha\nbeta=1\n", "S", {"alpha", "beta"}},
      {"duplicates are kept once", "[S]\na=1\nb=1\nA=2\na=3\n", "S", {"a", "b"}},
      {"sections of the same name add up", "[S]\na=1\n[T]\nx=1\n[s]\nb=1\n", "S", {"a", "b"}},
      {"keys before any section belong to none", "a=1\n[S]\nb=1\n", "S", {"b"}},
      {"CRLF and lone CR line ends", "[S]\r\na=1\r\nb=2\rc=3", "S", {"a", "b", "c"}},
      {"values may hold = and brackets", "[S]\na=[x]=y\n", "S", {"a"}},
      {"empty key names are skipped", "[S]\n=1\n  =2\nb=3\n", "S", {"b"}},
      {"a header without ] runs to the line end", "[S\na=1\n", "S", {"a"}},
      {"text after ] is ignored", "[S] ; note\na=1\n", "S", {"a"}},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[S]\na=1\n", "S", {"a"}},
      {"names are kept as UTF-8",
       "[S]\nn\xC3\xA4me=1\n\xE6\x97\xA5=2\n",
       "S",
       {"n\xC3\xA4me", "\xE6\x97\xA5"}},
      {"a section name that only starts alike", "[Names2]\na=1\n", "Names", {}},
      {"an empty section", "[S]\n[T]\na=1\n", "S", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Keys(c.text, c.section), c.expected) << c.name;
}

TEST_F(ReadIniFileTest, Utf16FilesAreRead) {
  std::u16string text = u"[S]\r\nna\u00efve=1\r\nb=2\r\n";
  std::string little = "\xFF\xFE", big = "\xFE\xFF";
  // Each unit is split into two bytes, low byte first for one file and high byte first for the
  // other: U+00EF becomes EF 00 or 00 EF. Appending byte by byte keeps the zero bytes, at which a
  // C string would end. Both files must give the same UTF-8 names, with C3 AF for that letter.
  for (char16_t c : text) {
    little += static_cast<char>(c & 0xFF);
    little += static_cast<char>(c >> 8);
    big += static_cast<char>(c >> 8);
    big += static_cast<char>(c & 0xFF);
  }
  EXPECT_EQ(Keys(little, "S"), (Names{"na\xC3\xAFve", "b"}));
  EXPECT_EQ(Keys(big, "S"), (Names{"na\xC3\xAFve", "b"}));
}

TEST_F(ReadIniFileTest, NothingReadLeavesTheCallersListAlone) {
  const std::string notFound =
      "VORPdi_ReadIniFile: VORPdiReadIniFile::VORPdiReadIniFile ---->\n"
      "VORPdi_ReadIniFile: VORPdiReadIniFile::VORPdiReadIniFile. ERROR: No read or Section NOT "
      "FOUND\n"
      "VORPdi_ReadIniFile: <---- VORPdiReadIniFile::VORPdiReadIniFile\n";
  const std::string emptyArgument =
      "VORPdi_ReadIniFile: VORPdiReadIniFile::VORPdiReadIniFile ---->\n"
      "VORPdi_ReadIniFile: VORPdiReadIniFile::VORPdiReadIniFile. ERROR: Empty IniFilePath or "
      "SectionName\n";
  std::string file = WriteFile("some.ini", "[S]\nNOT_FOUND=1\nb=1\n[T]\na=1\n").string();
  // A section whose first key is called NOT_FOUND is reported exactly like a missing one, so its
  // second key b is lost as well. With an empty argument the expected trace stops after the error
  // and has no closing arrow line.
  struct {
    const char* name;
    std::string path;
    const char* section;
    std::string traces;
  } cases[] = {
      {"missing section", file, "U", notFound},
      {"first key named NOT_FOUND", file, "S", notFound},
      {"missing file", file + ".missing", "T", notFound},
      {"a folder", Workspace().string(), "T", notFound},
      {"empty section name", file, "", emptyArgument},
      {"empty path", "", "T", emptyArgument},
  };
  for (const auto& c : cases) {
    _traces.clear();
    VORPdiReadIniFile reader(c.path, c.section);
    // The list starts with an entry of its own, which shows that a reader without keys neither
    // clears the list nor adds to it.
    VORListValVORUnicodeString keys{"kept"};
    reader.ReadKeyNames(keys);
    EXPECT_EQ(keys, VORListValVORUnicodeString{"kept"}) << c.name;
    EXPECT_EQ(reader.FindKeyName("kept"), 0) << c.name;
    EXPECT_EQ(reader.FindKeyName("b"), 0) << c.name;
    EXPECT_EQ(_traces, c.traces) << c.name;
    EXPECT_EQ(reader.GetIniFilePath().str(), c.path) << c.name;
  }
}

} // namespace
