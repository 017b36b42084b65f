/*
 * Checks how paths are taken apart and resolved. A table of paths goes through the split and
 * through the file name function, which have to agree. Real files and links in the test workspace
 * are then resolved and compared with what the C library and std::filesystem answer for the same
 * path.
 */
#include "VORSystemServices.h"
#include "VORTestFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

struct PathCase {
  const char* path;
  const char* directory;
  const char* fileName;
};

// The file name alone is what the split gives after the last separator,
// whichever separator it is.
TEST(PathNameTest, FileNameIsTheLastPartOfTheSplit) {
  // The directory loses its trailing separator except at the root: "/a/b/c.vorpart" gives "/a/b"
  // but "/root.vorpart" gives "/". A path that ends in a separator has an empty file name, and one
  // without a separator an empty directory.
  const PathCase cases[] = {
      {"/a/b/c.vorpart", "/a/b", "c.vorpart"},
      {"C:\\work\\top.vorproduct", "C:\\work", "top.vorproduct"},
      {"/a\\mixed/b.vordrawing", "/a\\mixed", "b.vordrawing"},
      {"plain.vorpart", "", "plain.vorpart"},
      {"/root.vorpart", "/", "root.vorpart"},
      {"/a/folder/", "/a/folder", ""},
      {"", "", ""},
  };
  for (const PathCase& c : cases) {
    VORUnicodeString directory, fileName;
    VORSplitPath(c.path, directory, fileName);
    EXPECT_EQ(directory.str(), c.directory) << c.path;
    EXPECT_EQ(fileName.str(), c.fileName) << c.path;
    EXPECT_EQ(VORGetFileName(c.path).str(), c.fileName) << c.path;
  }
}

} // namespace

namespace {

class RealPathTest : public VORTest {};

// An existing path resolves as the system's realpath resolves it: links
// followed, "." and ".." taken physically, no trailing separator.
TEST_F(RealPathTest, ExistingPathsResolveAsTheSystemResolvesThem) {
  namespace fs = std::filesystem;
  fs::path root = Workspace();
  fs::create_directories(root / "real" / "inner");
  std::ofstream(root / "real" / "part.vorpart") << "{}";
  fs::create_symlink(root / "real", root / "linked");
  fs::create_symlink(root / "real" / "part.vorpart", root / "part-link.vorpart");
  const char* cases[] = {"real/part.vorpart",  "real/inner/../part.vorpart", "./real/./inner",
                         "linked/part.vorpart", "linked/inner/..",           "part-link.vorpart",
                         "real/inner/",         "."};
  for (const char* relative : cases) {
    SCOPED_TRACE(relative);
    std::string path = (root / relative).string();
    // With a null buffer realpath allocates its result, which is why it is freed below. The null
    // check has to come first, since comparing a std::string with a null pointer is undefined.
    char* expected = ::realpath(path.c_str(), nullptr);
    ASSERT_NE(expected, nullptr);
    VORUnicodeString real;
    EXPECT_EQ(VORGetRealPath(path, real, 0), S_OK);
    EXPECT_EQ(real.str(), expected);
    std::free(expected);
  }
  // Backslashes count as separators.
  VORUnicodeString real;
  ASSERT_EQ(VORGetRealPath((root / "real").string() + "\\part.vorpart", real, 0), S_OK);
  EXPECT_EQ(real.str(), fs::canonical(root / "real" / "part.vorpart").string());
}

} // namespace
