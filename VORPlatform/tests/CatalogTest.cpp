// Message catalogs: the file format, errors that name the line, lookup by name
// through the reffiles folders, parameters, and the catalog the library ships.
#include "VORMsgCatalog.h"
#include "VORSystemServices.h"
#include "VORHostTestFixture.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace {

class CatalogTest : public VORHostTest {
protected:
  std::filesystem::path WriteCatalog(const std::string& name, const std::string& text) {
    return WriteFile("reffiles/msgcatalog/" + name + ".catalog", text);
  }
  static std::string Message(const VORMsgCatalog& catalog, const char* key) {
    return catalog.GetCatalogMsg(key).GetText().str();
  }
};

TEST_F(CatalogTest, WellFormedLinesGiveTheirTexts) {
  struct Case {
    const char* line;
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {"A = plain text", "A", "plain text"},
      {"  A.B_c-1\t=\t  trimmed  \t", "A.B_c-1", "trimmed"},
      {"A = \"  kept  \"", "A", "  kept  "},
      {"A = \"quoted\"   # a comment", "A", "quoted"},
      {"A = line\\nfeed\\ttab \\\\ back \\\" quote \\# hash", "A",
       "line\nfeed\ttab \\ back \" quote # hash"},
      {"A = a # is text here", "A", "a # is text here"},
      {"A = \"\"", "A", ""},
      {"A =", "A", ""},
      {"A = /p1 and /p2", "A", "/p1 and /p2"},
      {"A = caf\xC3\xA9 \xE2\x82\xAC", "A", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"A = x\r", "A", "x"}, // CRLF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    VORMsgCatalog catalog;
    ASSERT_EQ(catalog.LoadFromText(std::string("# comment\n\n") + c.line + "\n", "t"), S_OK)
        << catalog.GetLastError().str();
    EXPECT_EQ(Message(catalog, c.key), c.text);
  }
}

TEST_F(CatalogTest, MalformedFilesFailNamingTheLineAndTheProblem) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"Ok = 1\nno equals sign\n", "t:2: expected '=' after the key no"},
      {"Ok = 1\n\n= text\n", "t:3: missing key before '='"},
      {"K@y = x\n", "t:1: expected '=' after the key K"},
      {"@ = x\n", "t:1: expected a key"},
      {"A = \"open\n", "t:1: unterminated quoted text of the key A"},
      {"A = \"x\" y\n", "t:1: unexpected text after the closing quote of the key A"},
      {"A = say \"hi\"\n", "t:1: unescaped '\"' in the text of the key A"},
      {"A = bad \\q\n", "t:1: unknown escape '\\q' in the text of the key A"},
      {"A = ends with \\\n", "t:1: '\\' at the end of the text of the key A"},
      {"A = 1\nB = 2\nA = 3\n", "t:3: key A defined twice (first on line 1)"},
      {std::string("A = 1\nB = x\0y\n", 14), "t:2: NUL byte in the file"},
      {"A = 1\nB = \xC3\x28\n", "t:2: the text is not UTF-8"},
      {"A = \xC0\xAF\n", "t:1: the text is not UTF-8"},     // overlong
      {"A = \xED\xA0\x80\n", "t:1: the text is not UTF-8"}, // surrogate
      {"A = \xF0\x9F\x98\n", "t:1: the text is not UTF-8"}, // cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    VORMsgCatalog catalog;
    EXPECT_EQ(catalog.LoadFromText(c.text, "t"), E_FAIL);
    EXPECT_EQ(catalog.GetLastError().str().substr(0, c.error.size()), c.error);
    EXPECT_FALSE(catalog.IsLoaded());
    EXPECT_TRUE(catalog.GetCatalogMsg("A").IsEmpty());
  }
}

TEST_F(CatalogTest, ParametersAreReplacedByNumberAndMissingOnesShow) {
  VORMsg message("/p2 then /p1, /p1 again, /p10, /p3 and /px /p");
  EXPECT_EQ(message.GetParameterCount(), 10);
  const VORUnicodeString parameters[] = {"one", "two /p1"};
  VORUnicodeString out;
  message.BuildMessage(out, parameters, 2);
  // Values are not scanned again; gaps stay as written.
  EXPECT_EQ(out, "two /p1 then one, one again, /p10, /p3 and /px /p");
  message.BuildMessage(out, nullptr, 5);
  EXPECT_EQ(out, message.GetText());
  VORMsg("/p99999999999999999999").BuildMessage(out, parameters, 2);
  EXPECT_EQ(out, "/p99999999999999999999");
}

TEST_F(CatalogTest, CatalogsAreFoundByNameInTheReffilesFolders) {
  UseOwnReffiles();
  WriteCatalog("Demo", "Demo.Title = Hello /p1\n");
  VORMsgCatalog catalog;
  ASSERT_EQ(catalog.LoadMsgCatalog("Demo"), S_OK) << catalog.GetLastError().str();
  EXPECT_EQ(catalog.GetPath(), (Workspace() / "reffiles/msgcatalog/Demo.catalog").string());
  EXPECT_EQ(catalog.GetKeys(), std::vector<std::string>{"Demo.Title"});
  const VORUnicodeString who[] = {"you"};
  EXPECT_EQ(VORMsgCatalog::BuildMessage("Demo", "Demo.Title", who, 1, "fallback"), "Hello you");
  EXPECT_EQ(VORMsgCatalog::BuildMessage("Demo", "Demo.Missing", who, 1, "fallback"), "fallback");
  EXPECT_EQ(VORMsgCatalog::BuildMessage("Nowhere", "Demo.Title", who, 1, "fallback"), "fallback");

  // The first folder wins: ours shadows the project's catalog.
  WriteCatalog("VORTrellanIntegration", "CriticalError.Title = Ours\n");
  EXPECT_EQ(
      VORMsgCatalog::BuildMessage("VORTrellanIntegration", "CriticalError.Title", nullptr, 0, ""),
      "Ours");

  VORMsgCatalog missing;
  EXPECT_EQ(missing.LoadMsgCatalog("Nowhere"), E_FAIL);
  EXPECT_NE(missing.GetLastError().str().find("msgcatalog/Nowhere.catalog"), std::string::npos);

  WriteCatalog("Broken", "ok = 1\nbroken\n");
  VORMsgCatalog broken;
  EXPECT_EQ(broken.LoadMsgCatalog("Broken"), E_FAIL);
  EXPECT_NE(broken.GetLastError().str().find("Broken.catalog:2: "), std::string::npos);
}

TEST_F(CatalogTest, NamesThatCouldLeaveTheCatalogFolderAreRefused) {
  UseOwnReffiles();
  WriteFile("reffiles/secret.catalog", "A = secret\n");
  WriteCatalog("Good-Name_1.v2", "A = fine\n");
  for (const char* name :
       {"", "../secret", "..", ".hidden", "a/b", "a\\b", "/etc/passwd", "sp ace", "semi;colon"}) {
    SCOPED_TRACE(name);
    VORMsgCatalog catalog;
    EXPECT_EQ(catalog.LoadMsgCatalog(name), E_INVALIDARG);
    EXPECT_FALSE(catalog.IsLoaded());
    EXPECT_NE(catalog.GetLastError().str().find("invalid catalog name"), std::string::npos);
  }
  VORMsgCatalog good;
  EXPECT_EQ(good.LoadMsgCatalog("Good-Name_1.v2"), S_OK);
}

TEST_F(CatalogTest, AChangedFileIsReadAgain) {
  UseOwnReffiles();
  auto path = WriteCatalog("Live", "A = before\n");
  EXPECT_EQ(VORMsgCatalog::BuildMessage("Live", "A", nullptr, 0, ""), "before");
  WriteCatalog("Live", "A = after, longer\n");
  // Same second on coarse clocks: the size tells the change too; move the time anyway.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) +
                                             std::chrono::seconds(2));
  EXPECT_EQ(VORMsgCatalog::BuildMessage("Live", "A", nullptr, 0, ""), "after, longer");
}

TEST_F(CatalogTest, TheLibraryCatalogIsWellFormedAndHoldsItsKeys) {
  VORMsgCatalog catalog;
  ASSERT_EQ(catalog.LoadMsgCatalog("VORTrellanIntegration"), S_OK) << catalog.GetLastError().str();
  for (const char* key : {"CriticalError.Title", "CriticalErrorBunchUnload.Intro.Text",
                          "CriticalErrorUnload.Msg.Text", "CriticalErrorUnloadReroute.Connect.Text",
                          "BunchUnloadDocStatus.Status0.Text", "BunchUnloadDocStatus.Status16.Text",
                          "VORPdiSessionServices.FileIsMissing", "InsertComponentError.Text"})
    EXPECT_FALSE(catalog.GetCatalogMsg(key).IsEmpty()) << key;
  EXPECT_EQ(catalog.GetCatalogMsg("VORPdiSessionServices.FileIsMissing").GetParameterCount(), 1);
}

} // namespace
