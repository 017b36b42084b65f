/*
 * Checks how the version and service pack of two Trellan products are looked up in the registry
 * and turned into numbers. Each lookup tries two keys, the 32-bit view and the plain one, in an
 * order that depends on the value wanted. Texts that were found are kept until the services are
 * unloaded, so a test that changes a value afterwards has to reload to see it, except where the
 * earlier text was missing or empty. The registry is cleared before each test and filled either in
 * code or from a file named in the environment.
 */
#include "VORPdiGetTrellanCodeVersion.h"
#include "VORRegistry.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"

#include <clocale>
#include <string>

namespace {

const char* const kProduct = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Trellan\\Trellan\\About Info";
// Wow6432Node is where 64-bit Windows keeps the SOFTWARE keys of 32-bit programs.
const char* const kProduct32 =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Trellan\\Trellan\\About Info";
const char* const kComponents =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Trellan\\TRELLAN Client Components\\About Info";
const char* const kComponents32 =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Trellan\\TRELLAN Client Components\\About Info";

class TrellanCodeVersionTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    VORRegistry::Clear();
  }
  // Makes the next lookup go to the registry again by dropping the texts kept so far. A failed
  // assertion returns from this helper only, and the calling test goes on.
  static void Reload() {
    VORPdiServicesUnload();
    ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  }
};

TEST_F(TrellanCodeVersionTest, EachLookupPrefersItsFirstKey) {
  // Every key holds a different version, so the one read tells which key won.
  VORRegistry::SetString(kProduct, "Version", "5.1");
  VORRegistry::SetString(kProduct, "Sub Ver", "1");
  VORRegistry::SetString(kProduct32, "Version", "5.2");
  VORRegistry::SetString(kProduct32, "Sub Ver", "2");
  VORRegistry::SetString(kComponents, "Version", "6.1");
  VORRegistry::SetString(kComponents, "Sub Ver", "3");
  VORRegistry::SetString(kComponents32, "Version", "6.2");
  VORRegistry::SetString(kComponents32, "Sub Ver", "4");

  double version = -1;
  int servicePack = -1;
  EXPECT_EQ(VORPdiGetTrellanCodeVersion(version), S_OK);
  EXPECT_DOUBLE_EQ(version, 5.2);
  EXPECT_EQ(VORPdiGetTrellanCodeVersionAndSP(version, servicePack), S_OK);
  EXPECT_DOUBLE_EQ(version, 5.2);
  EXPECT_EQ(servicePack, 2);
  // For the components the order differs by value: Version comes from the plain key, giving 6.1,
  // while the service pack below comes from the 32-bit one, giving 4. One result can therefore
  // combine two keys.
  EXPECT_EQ(VORPdiGetTrellanZEMCodeVersion(version), S_OK);
  EXPECT_DOUBLE_EQ(version, 6.1);
  EXPECT_EQ(VORPdiGetTrellanZEMCodeVersionAndSP(version, servicePack), S_OK);
  EXPECT_DOUBLE_EQ(version, 6.1);
  EXPECT_EQ(servicePack, 4) << "the components' service pack is read from the 32-bit view first";
  EXPECT_EQ(VORRegistry::OpenKeys(), 0) << "every key opened is closed";
}

TEST_F(TrellanCodeVersionTest, TheSecondKeyServesWhenTheFirstIsMissing) {
  // The product exists under its plain key only and the components under their 32-bit key only, so
  // both orders have to fall through to the second key at least once.
  VORRegistry::SetString(kProduct, "Version", "5.21");
  VORRegistry::SetString(kProduct, "Sub Ver", "4");
  VORRegistry::SetString(kComponents32, "Version", "3.5");
  VORRegistry::SetString(kComponents32, "Sub Ver", "7");
  double version = 0;
  int servicePack = 0;
  EXPECT_EQ(VORPdiGetTrellanCodeVersionAndSP(version, servicePack), S_OK);
  EXPECT_EQ(version, 5.21);
  EXPECT_EQ(servicePack, 4);
  EXPECT_EQ(VORPdiGetTrellanZEMCodeVersionAndSP(version, servicePack), S_OK);
  EXPECT_EQ(version, 3.5);
  EXPECT_EQ(servicePack, 7);
}

// A failed lookup sets the version to 0 but does not touch the service pack. Failures are not
// remembered either: values added later in this test are found without a reload.
TEST_F(TrellanCodeVersionTest, MissingValuesFailAndLeaveTheServicePackAlone) {
  double version = 9;
  int servicePack = 42;
  EXPECT_EQ(VORPdiGetTrellanCodeVersion(version), E_FAIL) << "no key at all";
  EXPECT_EQ(version, 0.0);

  VORRegistry::SetString(kProduct, "Sub Ver", "3");
  version = 9;
  EXPECT_EQ(VORPdiGetTrellanCodeVersionAndSP(version, servicePack), E_FAIL) << "no Version";
  EXPECT_EQ(version, 0.0);
  EXPECT_EQ(servicePack, 42);

  VORRegistry::SetString(kComponents, "Version", "6.1");
  // The version is present here, but the missing service pack fails the whole call and the version
  // comes back as 0. Asking for the version alone succeeds right after.
  EXPECT_EQ(VORPdiGetTrellanZEMCodeVersionAndSP(version, servicePack), E_FAIL) << "no Sub Ver";
  EXPECT_EQ(version, 0.0);
  EXPECT_EQ(servicePack, 42);
  EXPECT_EQ(VORPdiGetTrellanZEMCodeVersion(version), S_OK);
  EXPECT_EQ(version, 6.1);

  // A text too long for the buffer is a failed query.
  VORRegistry::SetString(kProduct32, "Version", std::string(200, '5'));
  EXPECT_EQ(VORPdiGetTrellanCodeVersion(version), E_FAIL);
  EXPECT_EQ(VORRegistry::OpenKeys(), 0);
}

TEST_F(TrellanCodeVersionTest, TextsConvertAsNumbers) {
  // A number is taken from the start of the text, after any blanks, and the rest is ignored, so
  // "5.22.1" gives 5.22. Without a number the version becomes 0 while the service pack keeps its
  // starting -7. A service pack too large for an int stops at 2147483647.
  struct {
    const char* version;
    const char* servicePack;
    double expectedVersion;
    int expectedServicePack;
  } cases[] = {
      {"5.21", "4", 5.21, 4},
      {"5", "0", 5.0, 0},
      {"5.22.1", "12", 5.22, 12},
      {"  5.3", " 2", 5.3, 2},
      {"abc", "x", 0.0, -7},
      {"", "", 0.0, -7},
      {"5.21", "99999999999", 5.21, 2147483647},
  };
  for (const auto& c : cases) {
    VORRegistry::Clear();
    VORRegistry::SetString(kProduct, "Version", c.version);
    VORRegistry::SetString(kProduct, "Sub Ver", c.servicePack);
    // Without this, the texts kept from the previous row would answer for this one.
    Reload();
    double version = -1;
    int servicePack = -7;
    // Texts that are not numbers still count as success; only a missing or unreadable value fails.
    EXPECT_EQ(VORPdiGetTrellanCodeVersionAndSP(version, servicePack), S_OK) << c.version;
    EXPECT_DOUBLE_EQ(version, c.expectedVersion) << c.version;
    EXPECT_EQ(servicePack, c.expectedServicePack) << c.servicePack;
  }
}

TEST_F(TrellanCodeVersionTest, TextsAreReadOnceUntilUnload) {
  VORRegistry::SetString(kProduct, "Version", "5.21");
  VORRegistry::SetString(kProduct, "Sub Ver", "4");
  double version = 0;
  int servicePack = 0;
  ASSERT_EQ(VORPdiGetTrellanCodeVersionAndSP(version, servicePack), S_OK);
  // Remembers how many opens have happened, so the comparison below shows that the later calls
  // opened nothing.
  int opens = VORRegistry::OpenCount();

  VORRegistry::SetString(kProduct, "Version", "6.0");
  VORRegistry::SetString(kProduct, "Sub Ver", "1");
  EXPECT_EQ(VORPdiGetTrellanCodeVersion(version), S_OK);
  EXPECT_EQ(VORPdiGetTrellanCodeVersionAndSP(version, servicePack), S_OK);
  EXPECT_EQ(version, 5.21);
  EXPECT_EQ(servicePack, 4);
  EXPECT_EQ(VORRegistry::OpenCount(), opens) << "the registry is not read again";

  Reload();
  EXPECT_EQ(VORPdiGetTrellanCodeVersionAndSP(version, servicePack), S_OK);
  EXPECT_EQ(version, 6.0);
  EXPECT_EQ(servicePack, 1);
}

// An empty text is treated like one not read yet, so the new value is seen without a reload.
TEST_F(TrellanCodeVersionTest, AnEmptyTextIsReadAgain) {
  VORRegistry::SetString(kProduct, "Version", "");
  double version = -1;
  EXPECT_EQ(VORPdiGetTrellanCodeVersion(version), S_OK);
  EXPECT_EQ(version, 0.0);
  VORRegistry::SetString(kProduct, "Version", "5.4");
  EXPECT_EQ(VORPdiGetTrellanCodeVersion(version), S_OK);
  EXPECT_EQ(version, 5.4);
}

TEST_F(TrellanCodeVersionTest, TheVersionIsReadWhateverTheLocalDecimalSeparator) {
  VORRegistry::SetString(kProduct, "Version", "5.21");
  // Copied into a string because later calls of setlocale may overwrite the text it returned.
  std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  bool comma = false;
  // Locale names differ between systems, so several spellings are tried and the first one
  // installed is used. With a decimal comma, a conversion that follows the locale would stop at
  // the point and read 5.21 as 5.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    if (std::setlocale(LC_NUMERIC, name)) {
      comma = true;
      break;
    }
  double version = 0;
  HRESULT hr = VORPdiGetTrellanCodeVersion(version);
  // Restored before the results are checked, so the checks and later tests run under the original
  // locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(version, 5.21);
  // Comes last so that the lookup is checked in any case; the skip only reports that no decimal
  // comma was involved.
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
}

TEST_F(TrellanCodeVersionTest, TheRegistryFileOfTheEnvironmentIsRead) {
  auto file =
      WriteFile("client.reg", "Windows Registry Editor Version 5.00\r\n"
                              "\r\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trellan\\Trellan\\About Info]\r\n"
                              "\"Version\"=\"5.22\"\r\n"
                              "\"Sub Ver\"=\"2\"\r\n");
  // Back to the state of a fresh platform, which reads the file on first use.
  VORPdiServicesUnload();
  VORPlatformUnload();
  ASSERT_EQ(VORPlatformLoad(), S_OK);
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  // Has to be set before the first lookup, since that is when the file is read.
  VORSetEnv("VOR_REGISTRY_FILE", file.c_str());
  double version = 0;
  int servicePack = 0;
  EXPECT_EQ(VORPdiGetTrellanCodeVersionAndSP(version, servicePack), S_OK);
  EXPECT_EQ(version, 5.22);
  EXPECT_EQ(servicePack, 2);
}

} // namespace
