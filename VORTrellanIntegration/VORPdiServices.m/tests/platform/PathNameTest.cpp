#include "VORSystemServices.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
  const char* path;
  const char* directory;
  const char* fileName;
};

// The file name alone is what the split gives after the last separator,
// whichever separator it is.
TEST(PathNameTest, FileNameIsTheLastPartOfTheSplit) {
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
