/*
 * Loads small vault files from the test workspace and checks what the vault then holds or which
 * error it gives. A good file fills one shared table, which is searched by full path even when the
 * file named its parts relatively. A bad file must leave that table empty and give a message made
 * of the vault file's path, the field and the reason.
 */
#include "VORPdmVault.h"
#include "VORHostTestFixture.h"

#include <filesystem>
#include <vector>

namespace {

class VaultFileTest : public VORHostTest {};

// A vault file named without its folder holds paths relative to the current folder.
TEST_F(VaultFileTest, BareFileNameResolvesAgainstTheCurrentFolder) {
  WriteFile("a.vorpart", "{}");
  WriteFile("vault.json", R"({ "format": 1, "files": [ { "path": "a.vorpart", "state": 3 } ] })");
  // The current folder belongs to the whole process. It is put back before the first assertion,
  // because a failing ASSERT leaves the test at once and later tests would run in the wrong
  // folder.
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(Workspace());
  VORUnicodeString error;
  HRESULT hr = VORPdmVault::LoadFile("vault.json", &error);
  std::filesystem::current_path(previous);
  ASSERT_EQ(hr, S_OK) << error.str();
  const VORPdmVaultEntry* entry = VORPdmVault::Find((Workspace() / "a.vorpart").string());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->state, 3);
}

TEST_F(VaultFileTest, NumbersOutOfRangeAndFilesOrFieldsGivenTwiceAreNamedErrors) {
  WriteFile("a.vorpart", "{}");
  struct Case {
    const char* files;
    const char* error; // after "<vault file>: "
  };
  // 9999999999 is beyond a 32-bit int, and 18446744073709551615 is the largest unsigned 64-bit
  // value, which would turn into -1 if it were merely converted. "./a.vorpart" differs as text but
  // resolves to the same file as the first entry.
  for (const Case& c : std::vector<Case>{
           {R"([{"path": "a.vorpart", "state": 9999999999}])",
            "files[0].state: 9999999999 is out of range"},
           {R"([{"path": "a.vorpart", "state": 18446744073709551615}])",
            "files[0].state: 18446744073709551615 is out of range"},
           {R"([{"path": "a.vorpart"}, {"path": "./a.vorpart", "state": 2}])",
            "files[1].path: the same file as files[0].path"},
           {R"([{"path": "a.vorpart", "state": 1, "state": 2}])",
            "files[0].state: duplicate field"},
       }) {
    auto vault = WriteFile("vault.json", std::string(R"({"format": 1, "files": )") + c.files + "}");
    VORUnicodeString error;
    EXPECT_EQ(VORPdmVault::LoadFile(vault.string(), &error), E_FAIL) << c.files;
    EXPECT_EQ(error.str(), vault.string() + ": " + c.error);
    // A refused file leaves no entries behind, not even those that came before the bad one.
    EXPECT_EQ(VORPdmVault::Size(), 0);
  }
  auto vault = WriteFile("vault.json", R"({"format": 18446744073709551615})");
  VORUnicodeString error;
  EXPECT_EQ(VORPdmVault::LoadFile(vault.string(), &error), E_FAIL);
  EXPECT_EQ(error.str(), vault.string() + ": format: expected 1");
  // The extremes of a state are states.
  vault = WriteFile("vault.json",
                    R"({"format": 1, "files": [{"path": "a.vorpart", "state": -2147483648}]})");
  ASSERT_EQ(VORPdmVault::LoadFile(vault.string(), &error), S_OK) << error.str();
  // Written as a subtraction because 2147483648 itself does not fit an int, so negating it would
  // not give an int literal.
  EXPECT_EQ(VORPdmVault::Find((Workspace() / "a.vorpart").string())->state, -2147483647 - 1);
}

} // namespace
