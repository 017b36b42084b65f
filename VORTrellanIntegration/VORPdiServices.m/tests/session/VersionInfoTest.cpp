// Minimal versions to read files and documents, and their release names.
#include "VORDocumentServices.h"
#include "VORIDBProperty.h"
#include "VORPdjGetMinimalVersionToRead.h"
#include "VORTestFixture.h"
#include "VORVersionManagement.h"
#include "VORWorkspace.h"

#include <nlohmann/json.hpp>

namespace {

// Gives the tests a workspace helper, rebuilt for each test over that test's folder, to write
// files and open them.
class VersionInfoTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
  }
  std::unique_ptr<VORWorkspace> ws;
};

// The conversion also edits its input: "BRASKV5R21" becomes "V5R21" in the caller's string while
// the output is "BRASKR2021". The prefix appears in the output only if the input had it. A version
// without a table row comes back whole in both strings.
TEST_F(VersionInfoTest, InternalVersionsTurnIntoReleaseNames) {
  struct Case {
    const char* internal;
    const char* changed; // the caller's string afterwards
    const char* external;
  } cases[] = {
      {"BRASKV5R21", "V5R21", "BRASKR2021"},
      {"V5R14", "V5R14", "R2014"},
      {"BRASKV6R10", "V6R10", "BRASKR2025"},
      {"BRASKV9R99", "V9R99", "BRASKV9R99"}, // no row: unchanged, "BRASK" kept
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // The output starts with text, so the row with empty input also shows that old content is
    // cleared.
    VORUnicodeString internal = c.internal, external = "left over";
    EXPECT_EQ(VORPdjGetExternalVersionFromInternalVersion(internal, external), S_OK);
    EXPECT_EQ(internal, c.changed) << c.internal;
    EXPECT_EQ(external, c.external) << c.internal;
  }
  int rows = 0;
  // The table has no size; it ends at the row whose key is null, so a table without that last row
  // would be read past its end.
  for (const VORPdjReleaseRow* row = VORPdjGetReleaseTable(); row->key; ++row)
    ++rows;
  EXPECT_GT(rows, 10);
}

// Checks the two lookups by path side by side. They differ on failure: the internal version leaves
// the caller's string untouched, the external one empties it. A file that records no version
// counts as "BRASKV5R14".
TEST_F(VersionInfoTest, TheMinimalVersionOfAFile) {
  ws->Part("recorded", {{"minimalVersion", "BRASKV5R19"}});
  ws->Part("unrecorded");
  ws->WriteText("notes.pdf", "%PDF");
  struct Case {
    std::string path;
    HRESULT result;
    const char* internal; // null: output left alone
    const char* external;
  } cases[] = {
      {ws->Path("recorded.vorpart"), S_OK, "BRASKV5R19", "BRASKR2019"},
      {ws->Path("unrecorded.vorpart"), S_OK, "BRASKV5R14", "BRASKR2014"},
      {ws->Path("notes.pdf"), E_FAIL, nullptr, ""},
      {ws->Path("no-type"), E_FAIL, nullptr, ""},
  };
  for (const Case& c : cases) {
    VORUnicodeString internal = "untouched", external = "untouched";
    EXPECT_EQ(VORPdjGetMinimalInternalVersionToRead(c.path, internal), c.result) << c.path;
    EXPECT_EQ(internal, c.internal ? c.internal : "untouched") << c.path;
    EXPECT_EQ(VORPdjGetMinimalVersionToRead(c.path, external), c.result) << c.path;
    EXPECT_EQ(external, c.external) << c.path;
  }
}

// The file's recorded version holds only while the document matches its file. A dirty status, even
// one from links alone, or a dirty mapping asks for the running version; analysis results are the
// exception and keep the recorded one.
TEST_F(VersionInfoTest, AModifiedOrNewDocumentNeedsTheRunningVersion) {
  const VORUnicodeString current = VersionManagement::GetCurrentVersion();
  ws->Part("old", {{"minimalVersion", "BRASKV5R16"}});
  ws->Write("result.vorresults",
            {{"type", "VORAnalysisResults"}, {"minimalVersion", "BRASKV5R17"}});
  struct Case {
    const char* what;
    const char* file; // null: a new document
    VOROmbDocDirtyStatus status;
    bool mappingDirty;
    VORUnicodeString expected;
  } cases[] = {
      {"saved and unmodified", "old.vorpart", VOROmbDocNotModified, false, "BRASKV5R16"},
      {"dirty for save only", "old.vorpart", VOROmbDocDirtyThroughLinks, false, current},
      {"modified", "old.vorpart", VOROmbDocModified, false, current},
      {"mapping-dirty", "old.vorpart", VOROmbDocNotModified, true, current},
      {"a dirty analysis result is read from its file", "result.vorresults", VOROmbDocModified,
       false, "BRASKV5R17"},
      {"never saved", nullptr, VOROmbDocModified, false, current},
  };
  for (const Case& c : cases) {
    VORDocument* document = nullptr;
    if (c.file)
      document = ws->Open(c.file);
    else
      ASSERT_EQ(VORDocumentServices::New("VORPart", document), S_OK);
    ASSERT_TRUE(document) << c.what;
    document->SetDirtyStatus(c.status);
    // The row for this has an unmodified status, so the mapping flag alone must change the answer.
    if (c.mappingDirty) VORIDBProperty_var(document)->SetMappingDirty();
    VORUnicodeString version;
    EXPECT_EQ(VORPdjGetMinimalInternalVersionToRead(document, version), S_OK) << c.what;
    EXPECT_EQ(version, c.expected) << c.what;
    // Four rows use old.vorpart with different states, so the document is unloaded to let the next
    // row start from the file again.
    document->Unload();
  }
  VORUnicodeString version = "untouched";
  // The cast selects the overload for documents; a bare nullptr would not say which one is meant.
  EXPECT_EQ(VORPdjGetMinimalVersionToRead(static_cast<const VORDocument*>(nullptr), version),
            E_FAIL);
}

TEST_F(VersionInfoTest, SavingRecordsTheRunningVersionAndBadVersionsAreRefused) {
  ws->Part("old", {{"minimalVersion", "BRASKV5R16"}});
  VORDocument* old = ws->Open("old.vorpart");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->GetMinimalVersion(), "BRASKV5R16");
  old->SetDirty();
  // Saves over the same path, so the recorded V5R16 must be replaced both in the open document and
  // in the file, which is read separately below.
  ASSERT_EQ(VORDocumentServices::SaveAs(old, ws->Path("old.vorpart"), "", 0), S_OK);
  EXPECT_EQ(old->GetMinimalVersion(), VersionManagement::GetCurrentVersion());
  VORUnicodeString onDisk;
  ASSERT_EQ(VORPdjGetMinimalInternalVersionToRead(ws->Path("old.vorpart"), onDisk), S_OK);
  EXPECT_EQ(onDisk, VersionManagement::GetCurrentVersion());

  // Wrong in four ways: no "BRASK" prefix, no release part, a letter within the release number,
  // and a number instead of a string.
  for (nlohmann::json bad : {nlohmann::json("V5R21"), nlohmann::json("BRASKV5"),
                             nlohmann::json("BRASKV5R2x"), nlohmann::json(521)}) {
    ws->Part("bad", {{"minimalVersion", bad}});
    VORDocument* document = nullptr;
    EXPECT_EQ(ws->TryOpen("bad.vorpart", document), E_FAIL) << bad.dump();
    // Search answers -1 when the text is absent, so the error message has to name the offending
    // field.
    EXPECT_NE(VORDocumentServices::GetLastError().Search("minimalVersion"), -1)
        << VORDocumentServices::GetLastError().str();
  }
}

} // namespace
