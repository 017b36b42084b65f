/*
 * Exercises a registry held by the program and read through calls shaped like the Windows registry
 * functions. Contents arrive from export text, from single values set in code, or from a file
 * named by an environment variable, and most tests read them back through the helper Read. That
 * helper opens a key, queries one value and closes the key, and its result names the step that
 * failed. The registry is shared static state, so each test starts by clearing it, and the count
 * of open keys shows whether handles were given back.
 */
#include "VORRegistry.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"

#include <string>

namespace {

class RegistryTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    VORRegistry::Clear();
  }

  // The string value of key\name below HKEY_LOCAL_MACHINE, or the error code
  // as text.
  static std::string Read(const char16_t* key, const char16_t* name) {
    // The result tells the outcomes apart: "open:2" when the key cannot be opened, "query:2" when
    // it opens but the value is missing, "dword:42" for a number, and otherwise the text itself as
    // UTF-8.
    VORHKEY open = nullptr;
    long status = VORRegOpenKeyExW(VORHKeyLocalMachine(), key, 0, VOR_KEY_READ, &open);
    if (status != VOR_ERROR_SUCCESS) return "open:" + std::to_string(status);
    unsigned char data[512] = {};
    // On the way in this is the capacity of the buffer in bytes; on return it is the size of the
    // value in bytes.
    unsigned long size = sizeof(data);
    unsigned long type = 0;
    status = VORRegQueryValueExW(open, name, nullptr, &type, data, &size);
    // Closed before the status is looked at, so a failed query leaves no key open.
    VORRegCloseKey(open);
    if (status != VOR_ERROR_SUCCESS) return "query:" + std::to_string(status);
    // The four bytes are stored lowest first, so 2a 00 00 00 gives 42. The top byte is widened
    // before the shift because shifting it as an int could reach the sign bit.
    if (type == VOR_REG_DWORD)
      return "dword:" + std::to_string(data[0] | (data[1] << 8) | (data[2] << 16) |
                                       (static_cast<unsigned long>(data[3]) << 24));
    // The size counts bytes and includes the terminator: "5.21" takes 10 bytes, which is 5 units,
    // and the last one must be the zero that is removed below.
    std::u16string text(reinterpret_cast<const char16_t*>(data), size / 2);
    if (text.empty() || text.back() != u'\0') return "unterminated";
    text.pop_back();
    return VORFromUtf16(text);
  }
};

TEST_F(RegistryTest, ExportTextIsReadWithItsEscapesAndTypes) {
  std::string error;
  // Two layers of escapes meet here. Four backslashes in the source are two in the export text,
  // and those stand for one in the value. The literal with Gr is split before its last e because a
  // hexadecimal escape takes in every hex digit that follows, and e is one.
  ASSERT_EQ(VORRegistry::LoadText("Windows Registry Editor Version 5.00\n"
                                  "; the client\n"
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App]\n"
                                  "\"Version\"=\"5.21\"\n"
                                  "\"Path\" = \"C:\\\\Program Files\\\\\\\"App\\\"\"\n"
                                  "@=\"default\"\n"
                                  "\"Count\"=dword:0000002a\n"
                                  "\"Name\"=\"Gr\xC3\xBC\xC3\x9F"
                                  "e\"\n"
                                  "[HKLM\\SOFTWARE\\Other]\n"
                                  "\"Old\"=\"x\"\n"
                                  "\"Old\"=-\n",
                                  "text", &error),
            S_OK)
      << error;
  EXPECT_EQ(Read(u"SOFTWARE\\Vendor\\App", u"Version"), "5.21");
  EXPECT_EQ(Read(u"software\\VENDOR\\app", u"VERSION"), "5.21") << "names ignore case";
  EXPECT_EQ(Read(u"SOFTWARE\\Vendor\\App", u"Path"), "C:\\Program Files\\\"App\"");
  // The empty name reads the default value, which the export text writes as @.
  EXPECT_EQ(Read(u"SOFTWARE\\Vendor\\App", u""), "default");
  EXPECT_EQ(Read(u"SOFTWARE\\Vendor\\App", u"Count"), "dword:42");
  EXPECT_EQ(Read(u"SOFTWARE\\Vendor\\App", u"Name"), "Gr\xC3\xBC\xC3\x9F"
                                                     "e");
  // Code 2 is the Windows status for "file not found". It comes from the query here, since the key
  // exists without the value, and from the open further down, where there is no such key.
  EXPECT_EQ(Read(u"SOFTWARE\\Other", u"Old"), "query:2") << "a value removed with =-";
  EXPECT_EQ(Read(u"SOFTWARE\\Vendor", u"Version"), "query:2") << "a parent key opens, empty";
  EXPECT_EQ(Read(u"SOFTWARE\\Vend", u"Version"), "open:2") << "a prefix is not a parent";
  EXPECT_EQ(VORRegistry::OpenKeys(), 0);
}

TEST_F(RegistryTest, MalformedTextChangesNothingAndNamesTheLine) {
  // A value set beforehand, to show that the rejected texts leave existing contents alone.
  VORRegistry::SetString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Kept", "Value", "1");
  // Each message starts with the source name passed to LoadText and the number of the offending
  // line. The last row has no line number: its 3 bytes are a byte-order mark and one leftover
  // byte, so decoding fails before there are lines to count.
  struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"\"Version\"=\"1\"\n", "src:1: a value comes before any [key] header"},
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\n", "src:1: a key header must end with ]"},
      {"[HKEY_NOWHERE\\A]\n",
       "src:1: the key must start with HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER"},
      {"[HKEY_LOCAL_MACHINE]\n", "src:1: a root key cannot be named as a key"},
      {"[HKLM\\A]\n\"V\"=\"unterminated\n", "src:2: a quoted text has no closing quote"},
      {"[HKLM\\A]\n\"V\"=\"a\\tb\"\n",
       "src:2: a backslash in a quoted text must be followed by \\ or \""},
      {"[HKLM\\A]\n\"V\"=hex:00,01\n",
       "src:2: unsupported value (only \"strings\", dword: and - are known)"},
      {"[HKLM\\A]\n\"V\"=dword:123456789\n",
       "src:2: dword: must be followed by 1 to 8 hexadecimal digits"},
      {"[HKLM\\A]\n\"V\" \"x\"\n", "src:2: a value name must be followed by ="},
      {"[HKLM\\A]\n\"\"=\"x\"\n", "src:2: a value name is empty (use @ for the default value)"},
      {"[HKLM\\A]\n\"V\"=\"x\" trailing\n", "src:2: text follows the closing quote of a string"},
      {"[-HKLM\\A]\n\"V\"=\"x\"\n", "src:2: a value follows a key that was removed with [-...]"},
      {"\xFF\xFE[", "src: UTF-16 text with an odd number of bytes"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(VORRegistry::LoadText(c.text, "src", &error), E_FAIL) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  EXPECT_EQ(Read(u"SOFTWARE\\Kept", u"Value"), "1");
  EXPECT_EQ(Read(u"A", u"V"), "open:2") << "nothing of a rejected text is kept";
}

TEST_F(RegistryTest, Utf16ExportsWithByteOrderMarkAreRead) {
  std::u16string text = u"Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\"
                        u"W]\r\n\"V\"=\"\u00e9t\u00e9\"\r\n";
  std::string bytes = "\xFF\xFE";
  // Writes the low byte of each unit first, to match the FF FE mark: U+00E9 becomes E9 00 and is
  // read back as the UTF-8 bytes C3 A9.
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  ASSERT_EQ(VORRegistry::LoadText(bytes, "utf16"), S_OK);
  EXPECT_EQ(Read(u"SOFTWARE\\W", u"V"), "\xC3\xA9t\xC3\xA9");
}

TEST_F(RegistryTest, QueriesReportTheSizeTheyNeed) {
  VORRegistry::SetString("HKLM\\SOFTWARE\\S", "V", "abc");
  VORHKEY key = nullptr;
  ASSERT_EQ(VORRegOpenKeyExW(VORHKeyLocalMachine(), u"SOFTWARE\\S", 0, VOR_KEY_READ, &key),
            VOR_ERROR_SUCCESS);
  unsigned long size = 0;
  // A null buffer asks for the size alone and counts as success.
  EXPECT_EQ(VORRegQueryValueExW(key, u"V", nullptr, nullptr, nullptr, &size), VOR_ERROR_SUCCESS);
  EXPECT_EQ(size, 8u) << "three characters and the terminator, two bytes each";
  // Filled with ones so that a partial write would show. The capacity of 4 is below the 8 bytes
  // needed, and the call replaces it with the needed size.
  unsigned char small[4] = {1, 1, 1, 1};
  size = sizeof(small);
  EXPECT_EQ(VORRegQueryValueExW(key, u"V", nullptr, nullptr, small, &size), VOR_ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(small[0], 1) << "nothing written";
  EXPECT_EQ(VORRegCloseKey(key), VOR_ERROR_SUCCESS);
  EXPECT_EQ(VORRegCloseKey(key), VOR_ERROR_INVALID_HANDLE) << "closed twice";
  EXPECT_EQ(VORRegQueryValueExW(key, u"V", nullptr, nullptr, nullptr, &size),
            VOR_ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, DeletingAKeyRemovesWhatIsBelowIt) {
  // B lies below the deleted key while AB merely begins with the same letters, so deletion has to
  // match whole path components. Deleting the key a second time gives S_FALSE rather than an
  // error.
  VORRegistry::SetString("HKLM\\SOFTWARE\\T\\A", "V", "1");
  VORRegistry::SetString("HKLM\\SOFTWARE\\T\\A\\B", "V", "2");
  VORRegistry::SetString("HKLM\\SOFTWARE\\T\\AB", "V", "3");
  EXPECT_EQ(VORRegistry::DeleteKey("HKLM\\SOFTWARE\\T\\A"), S_OK);
  EXPECT_EQ(Read(u"SOFTWARE\\T\\A\\B", u"V"), "open:2");
  EXPECT_EQ(Read(u"SOFTWARE\\T\\AB", u"V"), "3") << "a sibling sharing the prefix stays";
  EXPECT_EQ(VORRegistry::DeleteKey("HKLM\\SOFTWARE\\T\\A"), S_FALSE);
  EXPECT_EQ(VORRegistry::SetString("HKEY_NOWHERE\\X", "V", "1"), E_INVALIDARG);
}

TEST_F(RegistryTest, TheFileOfTheEnvironmentIsReadOnFirstUseAndItsErrorKept) {
  auto good = WriteFile("good.reg", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\F]\n\"V\"=\"from file\"\n");
  auto bad = WriteFile("bad.reg", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\F]\nV=1\n");
  // Each tuple holds the file to name in the environment, the result expected from Read and the
  // error expected to be kept. All elements are std::string, which gives the three tuples one
  // type, as the list in the loop requires.
  for (const auto& [file, value, error] :
       {std::tuple{good.string(), std::string("from file"), std::string()},
        std::tuple{bad.string(), std::string("open:2"),
                   bad.string() + ":2: a quoted name or string was expected"},
        std::tuple{good.string() + ".missing", std::string("open:2"),
                   good.string() + ".missing: the registry file cannot be read: file not found"}}) {
    // The file is read on first use only, so each round needs a fresh platform. Services are
    // unloaded before the platform and loaded after it.
    VORPdiServicesUnload();
    VORPlatformUnload();
    ASSERT_EQ(VORPlatformLoad(), S_OK);
    ASSERT_EQ(VORPdiServicesLoad(), S_OK);
    VORSetEnv("VOR_REGISTRY_FILE", file.c_str());
    EXPECT_EQ(Read(u"SOFTWARE\\F", u"V"), value) << file;
    // Checked after Read, because that lookup is what causes the file to be loaded.
    EXPECT_EQ(VORRegistry::LastFileError(), error);
  }
}

} // namespace
