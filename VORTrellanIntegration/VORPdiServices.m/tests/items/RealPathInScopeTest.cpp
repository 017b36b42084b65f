#include "VOREDBItemIntAdapter.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "items/VORPdiScopeMemo.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

class RealPathInScopeTest : public VORTest {};

// Inside a children-load scope a path is resolved through its folder's real
// path and one look at its own entry, or a listing of the folder once the
// scope has asked for several of its entries; the answer must be the one the
// host gives for the whole path, whatever the last entry is.
TEST_F(RealPathInScopeTest, AnswersAsTheHostDoesForEveryKindOfEntry) {
  namespace fs = std::filesystem;
  for (int padding : {0, 12}) {
    SCOPED_TRACE("plain files asked first: " + std::to_string(padding));
    fs::path root = Workspace() / ("padded" + std::to_string(padding));
    fs::create_directories(root / "real" / "inner");
    std::ofstream(root / "real" / "part.vorpart") << "{}";
    fs::create_symlink(root / "real", root / "linked");
    fs::create_symlink(root / "real" / "part.vorpart", root / "real" / "alias.vorpart");
    fs::create_symlink(root / "real" / "nowhere.vorpart", root / "real" / "dangling.vorpart");
    fs::create_symlink(root / "real" / "inner", root / "real" / "folderlink");
    std::vector<std::string> cases;
    for (int i = 0; i < padding; ++i) {
      std::string name = "real/p" + std::to_string(i) + ".vorpart";
      std::ofstream(root / name) << "{}";
      cases.push_back(name);
    }
    for (const char* relative : {
             "real/part.vorpart",            // plain file
             "linked/part.vorpart",          // folder reached through a link
             "real/alias.vorpart",           // the file itself is a link
             "real/dangling.vorpart",        // a link to nothing
             "real/folderlink",              // a link to a folder
             "real/inner",                   // a folder
             "real/missing.vorpart",         // no such file in an existing folder
             "absent/part.vorpart",          // no such folder
             "real/inner/..",                // a last entry that climbs
             "real/inner/.",                 // a last entry that stays
             "real/inner/",                  // a trailing separator
             "real/inner\\..\\part.vorpart", // backslashes as separators
             "real//part.vorpart",           // doubled separator
         })
      cases.push_back(relative);
    // All in one scope, so that later paths find their folder resolved.
    std::vector<std::pair<std::string, std::string>> expected;
    for (const std::string& relative : cases) {
      std::string path = root.string() + "/" + relative;
      VORUnicodeString real;
      ASSERT_EQ(VORGetRealPath(path, real, 0), S_OK) << relative;
      expected.emplace_back(path, real.str());
    }
    VOREDBItemIntAdapter::SetChildrenLoadMode(1);
    std::vector<std::string> first, again;
    for (const auto& [path, real] : expected)
      first.push_back(VORPdiRealPathInScope(path).str());
    for (const auto& [path, real] : expected)
      again.push_back(VORPdiRealPathInScope(path).str());
    VOREDBItemIntAdapter::SetChildrenLoadMode(0);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(cases[i]);
      EXPECT_EQ(first[i], expected[i].second);
      EXPECT_EQ(again[i], expected[i].second);
    }
  }
}

// A folder resolved in one scope is not trusted in the next: a folder moved
// between two scopes gives the new real path.
TEST_F(RealPathInScopeTest, AFolderMovedBetweenScopesIsResolvedAgain) {
  namespace fs = std::filesystem;
  fs::path root = Workspace();
  fs::create_directories(root / "first");
  std::ofstream(root / "first" / "part.vorpart") << "{}";
  fs::create_symlink(root / "first", root / "current");
  std::string path = (root / "current" / "part.vorpart").string();

  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  EXPECT_EQ(VORPdiRealPathInScope(path).str(), fs::canonical(root / "first" / "part.vorpart"));
  VOREDBItemIntAdapter::SetChildrenLoadMode(0);

  fs::create_directories(root / "second");
  std::ofstream(root / "second" / "part.vorpart") << "{}";
  fs::remove(root / "current");
  fs::create_symlink(root / "second", root / "current");

  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  EXPECT_EQ(VORPdiRealPathInScope(path).str(), fs::canonical(root / "second" / "part.vorpart"));
  VOREDBItemIntAdapter::SetChildrenLoadMode(0);
}

// A folder that looks old and stays as it was vouches for its plain entries
// only: an entry that is itself a link is resolved again in each scope, and
// follows a change made outside its folder.
TEST_F(RealPathInScopeTest, ALinkInAnUnchangedFolderIsResolvedAgain) {
  namespace fs = std::filesystem;
  fs::path root = Workspace();
  for (const char* folder : {"one", "two", "via", "old"}) {
    fs::create_directories(root / folder);
    std::ofstream(root / folder / "part.vorpart") << "{}";
  }
  fs::create_directory_symlink(root / "one", root / "via" / "current");
  fs::create_symlink(root / "via" / "current" / "part.vorpart", root / "old" / "alias.vorpart");
  fs::last_write_time(root / "old", fs::file_time_type::clock::now() - std::chrono::hours(1));
  std::string plain = (root / "old" / "part.vorpart").string();
  std::string alias = (root / "old" / "alias.vorpart").string();

  auto scope = [&] {
    VOREDBItemIntAdapter::SetChildrenLoadMode(1);
    std::pair<std::string, std::string> answers{VORPdiRealPathInScope(plain).str(),
                                                VORPdiRealPathInScope(alias).str()};
    VOREDBItemIntAdapter::SetChildrenLoadMode(0);
    return answers;
  };
  std::pair<std::string, std::string> one{plain, (root / "one" / "part.vorpart").string()};
  EXPECT_EQ(scope(), one);
  EXPECT_EQ(scope(), one); // the folder's stamp is now the one of the scope before
  fs::remove(root / "via" / "current");
  fs::create_directory_symlink(root / "two", root / "via" / "current");
  std::pair<std::string, std::string> two{plain, (root / "two" / "part.vorpart").string()};
  EXPECT_EQ(scope(), two);
}

} // namespace
