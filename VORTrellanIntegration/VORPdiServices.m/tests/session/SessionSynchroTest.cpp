// Loaded documents against their files on disk: deleted, rewritten, touched or
// replaced behind the session's back, with the messages of the report window.
#include "VORDocumentServices.h"
#include "VORIDBItemInt.h"
#include "VORPdiSessionServices.h"
#include "VORReporter.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using Severity = VORPdiSessionServices::SynchroProblemSeverity;

class SessionSynchroTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
  }
  // The session reporter's messages: key and parameter 1.
  std::vector<std::string> Messages() {
    std::vector<std::string> messages;
    VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
    VORListValVORBaseUnknown_var infos;
    // Without a reporter, or when its list cannot be read, the result is empty, just as when
    // nothing was reported.
    if (!reporter || FAILED(reporter->GetInfoList(infos))) return messages;
    for (const VORBaseUnknown_var& unknown : infos) {
      VORError* error = VORIReporterInfo_var(unknown)->GetError();
      std::string text = error->GetMessageKey().str();
      // A message without parameters is given as its bare key; otherwise the first parameter
      // follows after a space.
      if (!error->GetNLSParameters().empty()) text += " " + error->GetNLSParameters()[0].str();
      messages.push_back(text);
    }
    return messages;
  }
  std::unique_ptr<VORWorkspace> ws;
};

// Each row writes and opens the same part, changes the file behind the loaded document and then
// checks severity and message. The check itself returns S_OK in every row: a difference from the
// disk is a finding, not a failure.
TEST_F(SessionSynchroTest, EachChangeOnDiskGivesItsSeverityAndMessage) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> change;
    Severity severity;
    const char* key; // null: no message
  } cases[] = {
      {"untouched", [](const std::string&) {}, Severity::InStep, nullptr},
      {"deleted", [](const std::string& p) { std::filesystem::remove(p); }, Severity::FileMissing,
       "VORPdiSessionServices.FileIsMissing"},
      {"rewritten with another size",
       [](const std::string& p) {
         VORWriteFileAtomic(p, R"({"format": 1, "type": "VORPart", "product": {"name": "X"}})");
       },
       Severity::OutOfStep, "VORPdiSessionServices.DocNotSynchronized"},
      {"touched only",
       [](const std::string& p) {
         VORFileStatus status;
         VORFileStat(p, &status);
         // One nanosecond is enough to count as a change, so times must be compared at full
         // resolution.
         VORSetFileTimeNs(p, status.modifiedNs + 1);
       },
       Severity::OutOfStep, "VORPdiSessionServices.DocNotSynchronized"},
      {"rewritten keeping its size and time",
       [](const std::string& p) {
         // Size and time end up as they were at loading, so the check has to notice the
         // replacement by something other than these two.
         VORFileStatus status;
         VORFileStat(p, &status);
         std::string content;
         VORReadFile(p, content);
         std::size_t name = content.find("\"bracket\"");
         // A failed assertion leaves only this lambda; the loop below would still go on with the
         // check.
         ASSERT_NE(name, std::string::npos);
         // The nine characters are the seven of the name and its two quotes.
         content.replace(name, 9, "\"brackeT\""); // same size
         VORWriteFileAtomic(p, content);
         // Has to come after the write, which gives the file a new time.
         VORSetFileTimeNs(p, status.modifiedNs);
       },
       Severity::OutOfStep, "VORPdiSessionServices.DocNotSynchronized"},
  };
  for (const Case& c : cases) {
    std::string path = ws->Part("bracket", {{"uuid", nullptr}, {"product", {{"name", "bracket"}}}});
    VORDocument* document = ws->Open("bracket.vorpart");
    ASSERT_TRUE(document) << c.what;
    c.change(path);
    // No row expects NotChecked, so a severity that was never written would show.
    Severity severity = Severity::NotChecked;
    EXPECT_EQ(VORPdiSessionServices::CheckDocSynchroWithDisk(document, severity), S_OK) << c.what;
    EXPECT_EQ(severity, c.severity) << c.what;
    std::vector<std::string> expected;
    if (c.key) expected.push_back(std::string(c.key) + " " + path);
    EXPECT_EQ(Messages(), expected) << c.what;
    // Messages pile up in the session reporter and the next row reuses the path, so both the
    // messages and the document must go before the next round.
    VORReporterServices::GetSessionReporter()->Reset();
    document->Unload();
  }
}

TEST_F(SessionSynchroTest, DocumentsThatAreNotCheckedAnswerZeroAndReportNothing) {
  ws->Write("design.model");
  ws->WriteText("envelope.cgr", "cgr");
  ws->Write("parts.catalog"); // not valid for the PDM
  for (const char* file : {"design.model", "envelope.cgr", "parts.catalog"}) {
    VORDocument* document = ws->Open(file);
    ASSERT_TRUE(document) << file;
    // With the file gone, a document that was checked would be reported as missing; NotChecked
    // shows that these kinds are passed over before that.
    std::filesystem::remove(ws->Path(file));
    Severity severity = Severity::InStep;
    EXPECT_EQ(VORPdiSessionServices::CheckDocSynchroWithDisk(document, severity), S_OK) << file;
    EXPECT_EQ(severity, Severity::NotChecked) << file;
  }
  // A document just created has no file to be compared with.
  VORDocument* fresh = nullptr;
  ASSERT_EQ(VORDocumentServices::New("VORPart", fresh), S_OK);
  Severity severity = Severity::InStep;
  EXPECT_EQ(VORPdiSessionServices::CheckDocSynchroWithDisk(fresh, severity), S_OK);
  EXPECT_EQ(severity, Severity::NotChecked);
  EXPECT_TRUE(Messages().empty());
  // All four documents are still loaded, three of them without their file, and the walk over the
  // session passes over them as well.
  EXPECT_EQ(VORPdiSessionServices::CheckSessionSynchroWithDisk(), S_OK);
  EXPECT_TRUE(Messages().empty());

  EXPECT_EQ(VORPdiSessionServices::CheckDocSynchroWithDisk(nullptr, severity), E_FAIL);
  // The extra reference is taken before the unload so that the pointer can be passed once more
  // afterwards.
  VORVar<VORDocument> held(fresh);
  fresh->Unload();
  severity = Severity::InStep;
  EXPECT_EQ(VORPdiSessionServices::CheckDocSynchroWithDisk(fresh, severity), E_FAIL);
  // On failure the severity keeps the caller's value, so the return code must be looked at first.
  EXPECT_EQ(severity, Severity::InStep);
}

TEST_F(SessionSynchroTest, TheSessionCheckReportsEveryProblemAndStopsAtAnInternalError) {
  for (const char* name : {"a", "b", "c"})
    ws->Part(name);
  for (const char* file : {"a.vorpart", "b.vorpart", "c.vorpart"})
    ASSERT_TRUE(ws->Open(file));
  // Two files replaced, one deleted: three messages, and the walk goes on.
  ws->Part("a", {{"product", {{"name", "A2"}}}});
  ws->Part("c", {{"product", {{"name", "C2"}}}});
  std::filesystem::remove(ws->Path("b.vorpart"));
  // Problems found on the way do not make the walk fail; they appear only as messages, in the
  // order in which the documents were opened.
  EXPECT_EQ(VORPdiSessionServices::CheckSessionSynchroWithDisk(), S_OK);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "VORPdiSessionServices.DocNotSynchronized " + ws->Path("a.vorpart"),
                            "VORPdiSessionServices.FileIsMissing " + ws->Path("b.vorpart"),
                            "VORPdiSessionServices.DocNotSynchronized " + ws->Path("c.vorpart"),
                        }));
  VORReporterServices::GetSessionReporter()->Reset();

  // A folder in place of the first file cannot be compared: the walk ends.
  std::filesystem::remove(ws->Path("a.vorpart"));
  std::filesystem::create_directory(ws->Path("a.vorpart"));
  // Only the first file's message appears although b is still missing and c still differs: the two
  // behind it are no longer looked at.
  EXPECT_EQ(VORPdiSessionServices::CheckSessionSynchroWithDisk(), E_FAIL);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"VORPdiSessionServices.InternalError " +
                                                  ws->Path("a.vorpart")}));
  VORReporterServices::GetSessionReporter()->Reset();
  Severity severity = Severity::InStep;
  // Document lists count from 1, so this is a.vorpart, the one whose path is now a folder.
  EXPECT_EQ(VORPdiSessionServices::CheckDocSynchroWithDisk(
                VORSession::GetPtrSession()->GetListOfDocuments()[1], severity),
            E_FAIL);
  EXPECT_EQ(severity, Severity::InStep);
}

} // namespace
