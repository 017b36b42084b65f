/*
 * Checks three path services on real and made-up names: splitting a path as plain text, resolving
 * an existing path, and listing a folder. The split needs no files. The other two build a small
 * tree of folders, files and links in the fixture's workspace and compare the answers with those
 * of the system or with a fixed list.
 */
#include "VORSystemServices.h"
#include "VORHostTestFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct PathCase {
  const char* path;
  const char* directory;
  const char* fileName;
};

// The file name alone is what the split gives after the last separator,
// whichever separator it is.
TEST(PathNameTest, FileNameIsTheLastPartOfTheSplit) {
  // The cut falls at the last separator of either kind, so "/a\mixed/b.vordrawing" is cut at its
  // slash. A file directly under the root keeps "/" as its directory, and a path ending in a
  // separator has an empty file name.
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

class RealPathTest : public VORHostTest {};

// An existing path resolves as the system's realpath resolves it: links
// followed, "." and ".." taken physically, no trailing separator.
TEST_F(RealPathTest, ExistingPathsResolveAsTheSystemResolvesThem) {
  namespace fs = std::filesystem;
  fs::path root = Workspace();
  fs::create_directories(root / "real" / "inner");
  // The folders must exist first, since a file stream does not create them. The temporary stream
  // closes at the end of the statement, so the file is complete before it is linked to.
  std::ofstream(root / "real" / "part.vorpart") << "{}";
  fs::create_symlink(root / "real", root / "linked");
  fs::create_symlink(root / "real" / "part.vorpart", root / "part-link.vorpart");
  // For example "linked/inner/.." goes through the link to real/inner and then up to real, not to
  // the folder that holds the link.
  const char* cases[] = {"real/part.vorpart",  "real/inner/../part.vorpart", "./real/./inner",
                         "linked/part.vorpart", "linked/inner/..",           "part-link.vorpart",
                         "real/inner/",         "."};
  for (const char* relative : cases) {
    SCOPED_TRACE(relative);
    std::string path = (root / relative).string();
    // With a null buffer realpath allocates the result, which is why it is freed below. It returns
    // null for a missing path, and that must be caught before the comparison.
    char* expected = ::realpath(path.c_str(), nullptr);
    ASSERT_NE(expected, nullptr);
    VORUnicodeString real;
    EXPECT_EQ(VORGetRealPath(path, real, 0), S_OK);
    EXPECT_EQ(real.str(), expected);
    std::free(expected);
  }
  // Backslashes count as separators.
  VORUnicodeString real;
  // The system treats a backslash as an ordinary character in a name, so the expected value is
  // taken from the same path written with slashes.
  ASSERT_EQ(VORGetRealPath((root / "real").string() + "\\part.vorpart", real, 0), S_OK);
  EXPECT_EQ(real.str(), fs::canonical(root / "real" / "part.vorpart").string());
}

// A folder read at once tells its plain entries from its links, and gives up
// (nothing listed) on a folder it cannot read or one above the limit.
TEST_F(RealPathTest, AFolderReadAtOnceTellsPlainEntriesFromLinks) {
  namespace fs = std::filesystem;
  fs::path folder = Workspace() / "listed";
  fs::create_directories(folder / "sub");
  for (const char* name : {"a.vorpart", "b.vorpart"})
    std::ofstream(folder / name) << "{}";
  fs::create_symlink(folder / "a.vorpart", folder / "link.vorpart");
  // The target does not exist, yet the entry is listed: an entry is sorted by being a link, not by
  // what it leads to.
  fs::create_symlink(folder / "nowhere", folder / "dangling");
  std::vector<std::string> plain, others;
  ASSERT_EQ(VORReadFolderEntries(folder.string(), plain, others, 100), S_OK);
  // A folder gives its entries in no fixed order.
  std::sort(plain.begin(), plain.end());
  std::sort(others.begin(), others.end());
  EXPECT_EQ(plain, (std::vector<std::string>{"a.vorpart", "b.vorpart", "sub"}));
  EXPECT_EQ(others, (std::vector<std::string>{"dangling", "link.vorpart"}));

  struct Case {
    std::string folder;
    std::size_t limit;
  };
  // The folder holds five entries, so a limit of 4 is one too few. The others are a missing
  // folder, a plain file, a relative name and an empty one.
  const Case refused[] = {{folder.string(), 4},
                          {(Workspace() / "absent").string(), 100},
                          {(folder / "a.vorpart").string(), 100},
                          {"listed", 100},
                          {"", 100}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.folder);
    // Filled beforehand so that the check below proves a refusal empties both lists.
    plain = {"kept"};
    others = {"kept"};
    EXPECT_EQ(VORReadFolderEntries(c.folder, plain, others, c.limit), S_FALSE);
    EXPECT_TRUE(plain.empty() && others.empty());
  }
}

} // namespace
