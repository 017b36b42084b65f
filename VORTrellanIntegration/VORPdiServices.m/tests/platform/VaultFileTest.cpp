/*
 * Loads a vault file by its bare name from inside the workspace and looks up its entry by full
 * path.
 */
#include "VORPdmVault.h"
#include "VORTestFixture.h"

#include <filesystem>

namespace {

class VaultFileTest : public VORTest {};

// A vault file named without its folder holds paths relative to the current folder.
TEST_F(VaultFileTest, BareFileNameResolvesAgainstTheCurrentFolder) {
  WriteFile("a.vorpart", "{}");
  WriteFile("vault.json", R"({ "format": 1, "files": [ { "path": "a.vorpart", "state": 3 } ] })");
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(Workspace());
  VORUnicodeString error;
  HRESULT hr = VORPdmVault::LoadFile("vault.json", &error);
  // The current folder belongs to the whole process, so it is put back before the first ASSERT,
  // which would leave the test on failure.
  std::filesystem::current_path(previous);
  ASSERT_EQ(hr, S_OK) << error.str();
  const VORPdmVaultEntry* entry = VORPdmVault::Find((Workspace() / "a.vorpart").string());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->state, 3);
}

} // namespace
