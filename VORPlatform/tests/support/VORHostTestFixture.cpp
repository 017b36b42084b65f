/*
 * Brackets each test with a platform load and unload, and gives it a scratch folder on demand. The
 * first call to Workspace() creates the folder, and WriteFile and UseOwnReffiles both go through
 * it, so a test that needs no files makes none. The path stays in _workspace until tear-down,
 * which unloads the platform before deleting the folder.
 */
#include "VORHostTestFixture.h"

#include "VORSystemServices.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

void VORHostTest::SetUp() {
  ASSERT_EQ(VORPlatformLoad(), S_OK);
}

void VORHostTest::TearDown() {
  VORPlatformUnload();
  if (!_workspace.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(_workspace, ec);
  }
}

const std::filesystem::path& VORHostTest::Workspace() {
  if (_workspace.empty()) {
    static std::atomic<int> counter{0};
    const char* base = std::getenv("VOR_TEST_TMP");
    std::filesystem::path root = base ? base : std::filesystem::temp_directory_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    // Parameterized tests have slashes in their names, which would nest folders: "A/B.C/0" becomes
    // "A_B.C_0".
    for (char& c : name)
      if (c == '/' || c == '\\') c = '_';
    _workspace = root / (name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++));
    std::filesystem::remove_all(_workspace);
    std::filesystem::create_directories(_workspace);
    // canonical() needs an existing path, so it follows the creation.
    _workspace = std::filesystem::canonical(_workspace);
  }
  return _workspace;
}

std::filesystem::path VORHostTest::WriteFile(const std::string& relative, const std::string& text) {
  std::filesystem::path path = Workspace() / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  return path;
}

void VORHostTest::UseOwnReffiles() {
  std::string own = (Workspace() / "reffiles").string();
  std::filesystem::create_directories(own + "/msgcatalog");
  VORListValVORUnicodeString folders;
  VORGetOfficialVariable("VORReffilesPath", folders);
  // With official folders /a and /b, the value becomes own:/a:/b.
  std::string value = own;
  for (const VORUnicodeString& folder : folders)
    value += ":" + folder.str();
  VORSetEnv("VORReffilesPath", value.c_str());
}
