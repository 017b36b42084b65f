#include "VORPdiClassBehaviors.h"
#include "VORReporter.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"

#include <fstream>
#include <string>

namespace {

class ClassBehaviorsTest : public VORTest {
protected:
  // Points the reference files at the workspace and writes its table.
  void Table(const std::string& text) {
    // Writing the file does not disturb a table that is already loaded. The variable names the
    // folder above "trellan", not the file.
    WriteFile("reffiles/trellan/ClassBehaviors.txt", text);
    VORSetEnv("VORReffilesPath", (Workspace() / "reffiles").c_str());
  }

  // The PDM type of a host type, or "!" when the map does not know it.
  static std::string Type(const char* hostType) {
    // The start value must be gone after a failure, so a lookup that leaves its out string alone
    // is noticed.
    VORUnicodeString type = "stale";
    HRESULT hr = VORPdiGetTrellanTypeFromBRASKType(hostType, type);
    if (FAILED(hr)) {
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(type, "") << "the out string is emptied";
      return "!";
    }
    return type.str();
  }
  static std::string Behavior(const char* trellanType) {
    VORUnicodeString behavior = "stale";
    HRESULT hr = VORPdiGetClassBehaviorFromTrellanType(trellanType, behavior);
    if (FAILED(hr)) {
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(behavior, "");
      return "!";
    }
    return behavior.str();
  }
  // The list comes in by value: the lookup appends to this copy, and the caller's list stays as it
  // was.
  static VORListValVORUnicodeString All(VORListValVORUnicodeString list = {}) {
    EXPECT_EQ(VORPdiGetAllClassBehaviors(list), S_OK);
    return list;
  }
};

TEST_F(ClassBehaviorsTest, FieldsAreStrippedAndHostTypesIgnoreCase) {
  // The second row repeats the first host type in other letter case and is dropped whole, so
  // neither "Other" nor "Ignored" can be found. The two rows for "Shared" have different host
  // types and are both kept.
  Table("  VORPart  ;  PartType  ;  Part Behaviour  \n"
        "vorPART;Other;Ignored\n"
        "Drawing\t;DrawingType;Drw\n"
        "Product;Shared;First\n"
        "Assembly;Shared;Second\n"
        "semi;Semi;a;b; c\n"
        "last;Last;no line feed");
  EXPECT_EQ(Type("VORPart"), "PartType");
  EXPECT_EQ(Type("vorpart"), "PartType") << "the first row for a host type wins";
  EXPECT_EQ(Type("VORPART"), "PartType");
  EXPECT_EQ(Behavior("PartType"), "Part Behaviour");
  EXPECT_EQ(Behavior("Other"), "!") << "the duplicate row was not kept";
  EXPECT_EQ(Behavior("parttype"), "!") << "PDM types are compared exactly";
  EXPECT_EQ(Type("Drawing"), "!") << "only spaces are stripped";
  EXPECT_EQ(Type("Drawing\t"), "DrawingType");
  EXPECT_EQ(Behavior("Shared"), "First") << "the first row for a PDM type gives its behaviour";
  EXPECT_EQ(Type("Assembly"), "Shared");
  // The first two separators split the row; later ones, and spaces inside the field, belong to the
  // behaviour.
  EXPECT_EQ(Behavior("Semi"), "a;b; c");
  EXPECT_EQ(Behavior("Last"), "no line feed");
  EXPECT_EQ(Type(""), "!");
  // Seven rows give six behaviours in file order. "Second" is listed although a lookup of "Shared"
  // answers "First".
  EXPECT_EQ(All(), (VORListValVORUnicodeString{"Part Behaviour", "Drw", "First", "Second", "a;b; c",
                                               "no line feed"}));
}

TEST_F(ClassBehaviorsTest, AllBehavioursAreAddedOnceToWhatTheListHolds) {
  Table("a;A;Doc\nb;B;Sheet\nc;C;Doc\n");
  // "Sheet" is already in the list and "Doc" stands in two rows, so one entry is added, behind
  // those the caller had.
  EXPECT_EQ(All({"Sheet", "Mine"}), (VORListValVORUnicodeString{"Sheet", "Mine", "Doc"}));
}

TEST_F(ClassBehaviorsTest, WindowsLineEndsAreLineFeeds) {
  Table("a;A;Doc\r\nb;B;Sheet\r\n");
  // The behaviour is the last field of its row, so a carriage return left in place would show up
  // here.
  EXPECT_EQ(Behavior("A"), "Doc");
  EXPECT_EQ(Behavior("B"), "Sheet");
}

TEST_F(ClassBehaviorsTest, AnInvalidRowStopsLoadingAndTheFileIsReadAgain) {
  struct {
    const char* name;
    const char* row;
  } cases[] = {
      {"blank line", ""},           {"one separator", "x;X"},   {"no separator", "x"},
      {"empty host type", " ;X;B"}, {"empty PDM type", "x;;B"}, {"empty behaviour", "x;X;  "},
  };
  for (const auto& c : cases) {
    // The bad row sits between two good ones, which separates what is kept from what is not
    // reached.
    Table(std::string("a;A;Doc\n") + c.row + "\nb;B;Sheet\n");
    EXPECT_EQ(Type("a"), "A") << c.name << ": rows before it are kept";
    EXPECT_EQ(Type("b"), "!") << c.name << ": rows after it are not loaded";
    EXPECT_EQ(All(), VORListValVORUnicodeString{"Doc"}) << c.name;

    // Not loaded, so the next lookup reads the file again: a mended file is
    // seen, and the rows already accepted are not doubled.
    Table("a;Changed;Doc2\nb;B;Sheet\n");
    EXPECT_EQ(Type("b"), "B") << c.name;
    // Host type "a" was accepted in the first reading, so its new row is dropped as a duplicate,
    // and "Doc2" is missing from the list below.
    EXPECT_EQ(Type("a"), "A") << c.name << ": the first accepted row still wins";
    EXPECT_EQ(All(), (VORListValVORUnicodeString{"Doc", "Sheet"})) << c.name;

    // Loaded now: later edits are not seen until the library is unloaded.
    Table("z;Z;Late\n");
    EXPECT_EQ(Type("z"), "!") << c.name;
    VORPdiServicesUnload();
    ASSERT_EQ(VORPdiServicesLoad(), S_OK);
    EXPECT_EQ(Type("z"), "Z") << c.name;
    EXPECT_EQ(Type("a"), "!") << c.name;
    // Empties the table again, so the next case does not start with the row for "z".
    VORPdiServicesUnload();
    ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  }
}

// The row that stops the loading is reported once, with the file and the
// line, however often the file is read again.
TEST_F(ClassBehaviorsTest, AnUnreadableRowIsReportedOnceWithItsFileAndLine) {
  struct Case {
    const char* what;
    std::string text;
    std::string line, rows;
  } cases[] = {
      {"garbage from the first line", "\x01\x02 not a table\nnor this\n", "1", "0"},
      {"a blank line after a row", "a;A;Doc\n\nb;B;Sheet\n", "2", "1"},
  };
  for (const Case& c : cases) {
    Table(c.text);
    if (!VORSession::GetPtrSession()) VORSession::Create_Session("behaviours");
    VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
    ASSERT_TRUE(reporter);
    reporter->Reset();
    for (int lookup = 0; lookup < 3; ++lookup)
      Type("b");
    VORListValVORBaseUnknown_var infos;
    ASSERT_EQ(reporter->GetInfoList(infos), S_OK);
    ASSERT_EQ(infos.Size(), 1) << c.what;
    VORError* error = VORIReporterInfo_var(infos[1])->GetError();
    EXPECT_EQ(error->GetMessageKey().str(), "VORPdiClassBehaviors.UnreadableRow") << c.what;
    const auto& parameters = error->GetNLSParameters();
    ASSERT_EQ(parameters.size(), 4u) << c.what;
    EXPECT_EQ(parameters[0].str(), (Workspace() / "reffiles/trellan/ClassBehaviors.txt").string());
    EXPECT_EQ(parameters[1].str(), c.line) << c.what;
    EXPECT_EQ(parameters[3].str(), c.rows) << c.what;
    reporter->Reset();
    VORPdiServicesUnload();
    ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  }
}

TEST_F(ClassBehaviorsTest, AMissingFileIsLookedForOnEveryLookup) {
  VORSetEnv("VORReffilesPath", (Workspace() / "reffiles").c_str());
  EXPECT_EQ(Type("VORPart"), "!");
  EXPECT_EQ(Behavior("VORPart"), "!");
  EXPECT_EQ(All({"Kept"}), VORListValVORUnicodeString{"Kept"});
  Table("VORPart;VORPart;Doc\n");
  EXPECT_EQ(Type("VORPart"), "VORPart");
}

TEST_F(ClassBehaviorsTest, TheFirstFolderOfTheSearchPathThatHoldsTheFileIsRead) {
  WriteFile("second/trellan/ClassBehaviors.txt", "a;Second;B\n");
  WriteFile("third/trellan/ClassBehaviors.txt", "a;Third;B\n");
  // The folders are joined with colons. "first" holds no file and is passed over; "third" holds
  // one that is not reached.
  std::string folders = (Workspace() / "first").string() + ":" + (Workspace() / "second").string() +
                        ":" + (Workspace() / "third").string();
  VORSetEnv("VORReffilesPath", folders.c_str());
  EXPECT_EQ(Type("a"), "Second");
}

TEST_F(ClassBehaviorsTest, TheDeployedTableCoversEveryNameThatItemsAskFor) {
  VORSetEnv("VORReffilesPath", nullptr); // the project's reference files
  struct {
    const char* hostName;
    const char* trellanType;
  } cases[] = {
      {"VORPart", "VORPart"},
      {"VORProduct", "VORProduct"},
      {"VORProduct_2D", "VORProduct_2D"},
      {"VORDrawing", "VORDrawing"},
      {"NCGM", "NCGM"},
      {"ncgm", "NCGM"},
      {"vorpart", "VORPart"},
      {"vorproduct", "VORProduct"},
      {"vordrawing", "VORDrawing"},
      {"VORProduct_ASMPRODUCT", "VORProduct_ASMPRODUCT"},
      {"VORDrawing_Sheet", "VORDrawing_Sheet"},
      {"cgr", "cgr"},
      {"VORRaster", "VORRaster"},
      {"model", "model"},
      {"catalog", "catalog"},
      {"cgm", "cgm"},
      {"PDF", "pdf"},
      {"jpg", "jpg"},
      {"stp", "stp"},
  };
  // Host names in another letter case give the type as the table spells it: "ncgm" answers "NCGM"
  // and "PDF" answers "pdf".
  for (const auto& c : cases) {
    EXPECT_EQ(Type(c.hostName), c.trellanType) << c.hostName;
    EXPECT_NE(Behavior(c.trellanType), "!") << c.trellanType << " needs a behaviour";
  }
  EXPECT_NE(Behavior("VORProduct_ASMPRODUCT"), Behavior("VORProduct"));
  EXPECT_NE(Behavior("VORDrawing_Sheet"), Behavior("VORDrawing"));

  // Every row of the deployed file is valid, so it loads to its end, and every
  // PDM type it gives has a behaviour.
  std::ifstream in(std::string(VOR_SOURCE_DIR) + "/reffiles/trellan/ClassBehaviors.txt");
  ASSERT_TRUE(in);
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    ++rows;
    std::size_t first = line.find(';');
    // Without a first separator the search must not go on: npos + 1 wraps to 0 and would search
    // the row from its start. For "x;X;B" the separators are at 1 and 3, and the type is the one
    // character from 2.
    std::size_t second = first == std::string::npos ? first : line.find(';', first + 1);
    ASSERT_NE(second, std::string::npos) << "row " << rows << ": " << line;
    VORUnicodeString type =
        VORUnicodeString(line.substr(first + 1, second - first - 1)).StripSpaces();
    EXPECT_NE(Type(line.substr(0, first).c_str()), "!") << line;
    EXPECT_NE(Behavior(type.c_str()), "!") << line;
  }
  // An empty file would pass the loop without a single check.
  EXPECT_GT(rows, 10);
}

} // namespace
