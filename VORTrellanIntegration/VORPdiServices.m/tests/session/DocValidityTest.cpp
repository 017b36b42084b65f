/*
 * Checks which documents VORPdiIsDocValidForTrellan accepts with S_OK and which it refuses with
 * E_FAIL, asked by path and type, by path alone, by document and by item. Refusal comes from the
 * type, from an installation folder, from an ignored folder or from the local cache, and
 * environment variables drive the last three. The fixture clears those variables before each test.
 * Values stay in force once read, so a test that has already asked must unload and load the
 * services before a new value counts.
 */
#include "VORPdiIsDocValidForTrellan.h"
#include "VORPdiItemManager.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

namespace {

class DocValidityTest : public VORTest {
protected:
  // Values inherited from the machine would change the answers, so the path rules start without
  // any setting. The base set-up runs first.
  void SetUp() override {
    VORTest::SetUp();
    VORSetEnv("VORInstallPath", nullptr);
    VORSetEnv("LUM_SAVE_IGNORE_FOLDER", nullptr);
    VORSetEnv("VOR_CACHE_LOCAL_PATH", nullptr);
  }
  VORUnicodeString Path(const std::string& relative) { return (Workspace() / relative).string(); }
};

TEST_F(DocValidityTest, TypesThatThePdmLeavesAlone) {
  struct Case {
    const char* type;
    HRESULT expected;
  };
  // The path is the same for all cases, so the type alone decides. Case matters: "starter" is
  // refused but "Starter" passes.
  const Case cases[] = {{"starter", E_FAIL}, {"catalog", E_FAIL}, {"VORSpecClip", E_FAIL},
                        {"", E_FAIL},        {"VORPart", S_OK},   {"Starter", S_OK},
                        {"Catalog", S_OK},   {"cgr", S_OK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(VORPdiIsDocValidForTrellan(Path("a.file"), c.type), c.expected);
  }
}

TEST_F(DocValidityTest, ThePathFormMapsTheFileExtension) {
  EXPECT_EQ(VORPdiIsDocValidForTrellan(Path("a.vorpart")), S_OK);
  EXPECT_EQ(VORPdiIsDocValidForTrellan(Path("a.catalog")), E_FAIL);
  // An extension the map does not know gives an empty type.
  EXPECT_EQ(VORPdiIsDocValidForTrellan(Path("a.unknownext")), E_FAIL);
  EXPECT_EQ(VORPdiIsDocValidForTrellan(VORIDBItemInt_var()), E_FAIL);
  EXPECT_EQ(VORPdiIsDocValidForTrellan(static_cast<VORDocument*>(nullptr)), E_FAIL);
}

TEST_F(DocValidityTest, DocumentsAndItemsAreJudgedByTheirPathAndFileType) {
  VORWorkspace ws(Workspace());
  ws.Part("bracket");
  ws.Write("parts.catalog");
  VORDocument* part = ws.Open("bracket.vorpart");
  VORDocument* catalog = ws.Open("parts.catalog");
  ASSERT_TRUE(part && catalog);
  EXPECT_EQ(VORPdiIsDocValidForTrellan(part), S_OK);
  EXPECT_EQ(VORPdiIsDocValidForTrellan(VORIDBItemInt_var(part)), S_OK);
  EXPECT_EQ(VORPdiIsDocValidForTrellan(catalog), E_FAIL);

  // An item whose file type is empty.
  VORIDBItemInt_var plain;
  // The item has a path but no file type, so it is refused like the empty type in the first test.
  VORPdiItemManager::GetUnreachable(Path("plain"), plain, 1);
  ASSERT_TRUE(plain);
  EXPECT_EQ(VORPdiIsDocValidForTrellan(plain), E_FAIL);

  // The installation rule reaches documents through their item's path.
  VORSetEnv("VORInstallPath", Workspace().string().c_str());
  // The checks above ran without an installation path, so the new value needs a reload to count.
  VORPdiServicesUnload();
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  // The last folder name of the installation path is what gets matched. With a workspace /tmp/w1
  // the path becomes /tmp/w1/x/w1/startup/a.vorpart, which holds w1/startup.
  VORUnicodeString installed = Path("x/" + Workspace().filename().string() + "/startup/a.vorpart");
  EXPECT_EQ(VORPdiIsDocValidForTrellan(installed), E_FAIL);
}

// Each rule that reads a path reaches a document through its item, whose
// real path is found only when such a rule is set.
TEST_F(DocValidityTest, EveryRuleOfPathsReachesItems) {
  VORWorkspace ws(Workspace());
  // A folder named like the workspace itself, so that the shipped part lies under "<name>/docs"
  // once the workspace is set as the installation path.
  std::string install = Workspace().filename().string();
  ws.Part(install + "/docs/shipped");
  ws.Part("ignored/local");
  ws.Part("kept/own");
  VORDocument* shipped = ws.Open(install + "/docs/shipped.vorpart");
  VORDocument* local = ws.Open("ignored/local.vorpart");
  VORDocument* own = ws.Open("kept/own.vorpart");
  ASSERT_TRUE(shipped && local && own);

  // With no variable set all three pass, so a refusal further down comes from the variable under
  // test.
  for (VORDocument* document : {shipped, local, own})
    EXPECT_EQ(VORPdiIsDocValidForTrellan(VORIDBItemInt_var(document)), S_OK);

  struct Case {
    const char* variable;
    std::string value;
    VORDocument* refused;
  };
  // "IGNORED" differs in case from the folder on disc, so this case also shows that the ignored
  // folder is matched whatever the case.
  const Case cases[] = {{"VORInstallPath", Workspace().string(), shipped},
                        {"LUM_SAVE_IGNORE_FOLDER", Path("IGNORED").str(), local}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    VORSetEnv(c.variable, c.value.c_str());
    VORPdiServicesUnload();
    ASSERT_EQ(VORPdiServicesLoad(), S_OK);
    for (VORDocument* document : {shipped, local, own})
      EXPECT_EQ(VORPdiIsDocValidForTrellan(VORIDBItemInt_var(document)),
                document == c.refused ? E_FAIL : S_OK);
    // Cleared so that the next case runs with its own variable alone; the reload at its start
    // makes this count.
    VORSetEnv(c.variable, nullptr);
  }
}

TEST_F(DocValidityTest, VisualisationFilesInTheCacheAreInvalid) {
  VORSetEnv("VOR_CACHE_LOCAL_PATH", Path("cache").c_str());
  // Files in subfolders of the cache count as well.
  EXPECT_EQ(VORPdiIsDocValidForTrellan(Path("cache/sub/a.cgr"), "cgr"), E_FAIL);
  EXPECT_EQ(VORPdiIsDocValidForTrellan(Path("elsewhere/a.cgr"), "cgr"), S_OK);
  // Only visualisation files are looked for there.
  EXPECT_EQ(VORPdiIsDocValidForTrellan(Path("cache/sub/a.vorpart"), "VORPart"), S_OK);
}

TEST_F(DocValidityTest, FilesOfTheInstallationFoldersAreInvalid) {
  VORSetEnv("VORInstallPath", "/opt/brask/B25");
  struct Case {
    const char* path;
    HRESULT expected;
  };
  // The match is B25 followed by a known subfolder, wherever the rest of the path leads. The
  // subfolder name must be complete, so reffilesX passes, while B25 may be the tail of a longer
  // name, so XB25 is refused.
  const Case cases[] = {
      {"/opt/brask/B25/reffiles/a.vorpart", E_FAIL},
      {"/elsewhere/B25/startup/a.vorpart", E_FAIL},
      {"/opt/brask/B25/docs/sub/a.vorpart", E_FAIL},
      {"\\\\server\\B25\\sample\\a.vorpart", E_FAIL}, // either separator
      {"/opt/brask/B25/reffilesX/a.vorpart", S_OK},
      {"/opt/brask/B26/reffiles/a.vorpart", S_OK},
      {"/opt/brask/XB25/reffiles/a.vorpart", E_FAIL}, // found inside a longer name
      {"B25/reffiles/a.vorpart", S_OK},               // only after the start of the path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(VORPdiIsDocValidForTrellan(c.path, "VORPart"), c.expected);
  }
}

TEST_F(DocValidityTest, FilesBelowAnIgnoredFolderAreInvalidWhateverTheCase) {
  // Folders are separated by a colon, and an entry may end with a slash or not.
  VORUnicodeString value = Path("Ignored") + ":" + Path("other/");
  VORSetEnv("LUM_SAVE_IGNORE_FOLDER", value.c_str());
  struct Case {
    std::string path;
    HRESULT expected;
  };
  const Case cases[] = {
      {Path("Ignored/a.vorpart").str(), E_FAIL},
      {Path("IGNORED/sub/a.vorpart").str(), E_FAIL},
      {Path("other/a.vorpart").str(), E_FAIL},
      {Path("IgnoredToo/a.vorpart").str(), S_OK}, // same letters, another folder
      {Path("kept/a.vorpart").str(), S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(VORPdiIsDocValidForTrellan(c.path, "VORPart"), c.expected);
  }
}

TEST_F(DocValidityTest, SwitchesAreReadOncePerLoad) {
  VORUnicodeString path = Path("Ignored/a.vorpart");
  EXPECT_EQ(VORPdiIsDocValidForTrellan(path, "VORPart"), S_OK);
  VORSetEnv("LUM_SAVE_IGNORE_FOLDER", Path("Ignored").c_str());
  // The earlier answer was given with no ignored folder, and that state holds although the
  // variable has changed since.
  EXPECT_EQ(VORPdiIsDocValidForTrellan(path, "VORPart"), S_OK);

  VORPdiServicesUnload();
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  EXPECT_EQ(VORPdiIsDocValidForTrellan(path, "VORPart"), E_FAIL);
}

} // namespace
