// The report window: messages collected until the application is idle, then
// one report dialog; the reporter functions and their switch; the critical
// message.
#include "VORApplication.h"
#include "VORApplicationFrame.h"
#include "VORCallOnExit.h"
#include "VORDialogs.h"
#include "VORFmuReporterDialogBox.h"
#include "VORMsgCatalog.h"
#include "VORPdiEngineManager.h"
#include "VORPdiReportWindowManager.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <string>
#include <vector>

namespace {

// Tests the path of a message from the Add functions into the session's reporter and on to a
// recorded dialog. Adding a message subscribes once to the application's idle time; BecomeIdle
// then shows the collected messages and empties the reporter, provided a main window exists. The
// tests read the reporter through Keys and GetInfoList, and the dialogs through Reports.
// DisplayReporter and ResetReporter do the showing and the emptying as separate steps, and an
// environment switch turns both off. The critical message has its own dialog and does not pass
// through the reporter.
constexpr const char* kCatalog = "VORTrellanIntegration";

// Builds the expected text from the same catalog the library uses, so the tests do not depend on
// its wording. Without a parameter the count passed is 0; the empty fallback is for a key the
// catalog lacks.
VORUnicodeString Text(const char* key, const VORUnicodeString* parameter = nullptr) {
  return VORMsgCatalog::BuildMessage(kCatalog, key, parameter, parameter ? 1 : 0, "");
}

class ReportWindowTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    VORSession::Create_Session("report");
    // Dialogs recorded earlier would otherwise be counted by Reports and break the size checks.
    VORDialogs::ClearRecorded();
  }
  static VORIReporter_var Reporter() { return VORReporterServices::GetSessionReporter(); }
  // Lists the message keys in reporter order, which lets a test check both what was reported and
  // in which sequence.
  static std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    VORListValVORBaseUnknown_var infos;
    Reporter()->GetInfoList(infos);
    for (const VORBaseUnknown_var& unknown : infos)
      keys.push_back(VORIReporterInfo_var(unknown)->GetError()->GetMessageKey().str());
    return keys;
  }
  // Returns a filtered copy, so a result kept in a variable does not follow later dialogs; the
  // tests call it again to see new ones.
  static std::vector<VORDialogRecord> Reports() {
    std::vector<VORDialogRecord> reports;
    for (const VORDialogRecord& record : VORDialogs::Recorded())
      if (record.kind == "Reporter") reports.push_back(record);
    return reports;
  }
};

TEST_F(ReportWindowTest, MessagesAddedBeforeIdleShowInOneDialogThenTheReporterIsEmpty) {
  VORApplicationFrame::CreateFrame();
  VORWorkspace ws(Workspace());
  ws.Part("bracket");
  VORDocument* bracket = ws.Open("bracket.vorpart");
  ASSERT_TRUE(bracket);
  VORUnicodeString path = "/w/gone.vorpart";
  VORError_var missing(new VORError(0, "VORPdiSessionServices.FileIsMissing", kCatalog));
  missing->SetNLSParameter(1, path);
  // The last argument selects the severity, 1 for an error and 0 for a warning. It is written into
  // the caller's own error object, as the next check shows.
  EXPECT_EQ(VORPdiReportWindowManager::AddMessage(nullptr, missing.get(), 1), S_OK);
  EXPECT_EQ(missing->GetInformationOnErrorType(), VORError::Error);
  EXPECT_EQ(VORPdiReportWindowManager::AddWarningMessage(
                bracket, "VORPdiSessionServices.DocNotSynchronized", kCatalog, "/w/b.vorpart"),
            S_OK);
  // A null error still gives a message: the catalog name takes the place of its key, hence the
  // last line of the expected text, "Warning: bracket.vorpart: VORTrellanIntegration".
  EXPECT_EQ(VORPdiReportWindowManager::AddMessage(bracket, nullptr, 0), S_OK);
  EXPECT_EQ(VORApplication::MainApplication()->CountSubscriptions(2), 1)
      << "one idle subscription for all three";
  EXPECT_TRUE(Reports().empty()) << "nothing is shown before the application is idle";

  VORApplication::MainApplication()->BecomeIdle();
  std::vector<VORDialogRecord> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].name, "Reporting");
  EXPECT_EQ(reports[0].parentName, "MainWindow");
  EXPECT_EQ(reports[0].style, 1024u);
  EXPECT_EQ(reports[0].title, VORFmuReporterDialogBox::DefaultTitle());
  VORUnicodeString bParameter = "/w/b.vorpart";
  // A line is made of the severity, the document name if one was given, and the message, closed by
  // a line break. The first message had no document, so its text follows "Error: " directly.
  EXPECT_EQ(reports[0].text.str(),
            "Error: " + Text("VORPdiSessionServices.FileIsMissing", &path).str() + "\n" +
                "Warning: bracket.vorpart: " +
                Text("VORPdiSessionServices.DocNotSynchronized", &bParameter).str() + "\n" +
                "Warning: bracket.vorpart: VORTrellanIntegration\n");
  // Showing at idle time consumes the messages and the subscription, so a later idle time has
  // nothing to repeat.
  EXPECT_EQ(Reporter()->GetMessageCount(), 0);
  EXPECT_EQ(VORApplication::MainApplication()->CountSubscriptions(2), 0);

  // The next message subscribes again; an idle time with nothing new shows nothing.
  VORApplication::MainApplication()->BecomeIdle();
  EXPECT_EQ(Reports().size(), 1u);
  VORPdiReportWindowManager::AddWarningMessage(nullptr, "ERR_0001", kCatalog);
  EXPECT_EQ(VORPdiReportWindowManager::IsCallbackAdded(), 1);

  // The instance lives until the application exits.
  EXPECT_TRUE(VORPdiReportWindowManager::HasInstance());
  // Runs the exit functions now, inside the test, to watch the instance go away.
  VORRunExitFunctions();
  EXPECT_FALSE(VORPdiReportWindowManager::HasInstance());
}

TEST_F(ReportWindowTest, WithoutUserInterfaceTheMessagesWaitForTheNextDisplay) {
  VORPdiReportWindowManager::AddWarningMessage(nullptr, "ERR_0001", kCatalog);
  VORApplication::MainApplication()->BecomeIdle();
  EXPECT_TRUE(Reports().empty());
  // Without a frame the idle time must not lose the message; it stays in the reporter until
  // something can show it.
  EXPECT_EQ(Reporter()->GetMessageCount(), 1);
  EXPECT_EQ(DisplayReporter("Title"), E_FAIL) << "no main window";

  VORApplicationFrame::CreateFrame();
  EXPECT_EQ(DisplayReporter("Synchronisation"), S_OK);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].title, "Synchronisation");
  // This differs from the display at idle time, which empties the reporter. Here the caller has to
  // call ResetReporter.
  EXPECT_EQ(Reporter()->GetMessageCount(), 1) << "DisplayReporter keeps the messages";
  EXPECT_EQ(ResetReporter(), S_OK);
  // S_FALSE is still a success code, so a caller using SUCCEEDED cannot tell it from a dialog that
  // was shown.
  EXPECT_EQ(DisplayReporter("Title"), S_FALSE) << "nothing to show";
  EXPECT_EQ(Reports().size(), 1u);
}

// The dialog shows one line per message, whatever the message holds: a line
// break in a file name is shown as "\n", and thousands of messages are each
// one line of the one dialog.
TEST_F(ReportWindowTest, EachMessageIsOneLineOfTheDialog) {
  VORApplicationFrame::CreateFrame();
  VORPdiReportWindowManager::AddWarningMessage(nullptr, "VORPdiSessionServices.FileIsMissing",
                                               kCatalog, "/w/two\nlines\r.vorpart");
  // Together with the message above this makes 5001 lines, the awkward name at index 0 and file i
  // at index i + 1.
  for (int i = 0; i < 5000; ++i)
    VORPdiReportWindowManager::AddWarningMessage(nullptr, "VORPdiSessionServices.FileIsMissing",
                                                 kCatalog, "/w/" + std::to_string(i) + ".vorpart");
  VORIReporter_var reporter = Reporter();
  // Read before the idle time, because the display empties the reporter.
  std::vector<VORUnicodeString> messages = VORFmuReporterDialogBox::MessageLines(reporter.get());
  ASSERT_EQ(messages.size(), 5001u);
  VORUnicodeString raw = "/w/two\nlines\r.vorpart";
  EXPECT_EQ(messages[0].str(),
            "Warning: " + Text("VORPdiSessionServices.FileIsMissing", &raw).str())
      << "the messages themselves are kept as they are";

  VORApplication::MainApplication()->BecomeIdle();
  ASSERT_EQ(Reports().size(), 1u);
  const std::string text = Reports()[0].text.str();
  std::vector<std::string> lines;
  // Relies on the last line also ending in a line break. For "ab\ncd\n" the breaks are at 2 and 5,
  // start goes 0, 3, 6, and 6 is the text's size, so the loop ends.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 5001u);
  VORUnicodeString shown = "/w/two\\nlines\\r.vorpart";
  EXPECT_EQ(lines[0], "Warning: " + Text("VORPdiSessionServices.FileIsMissing", &shown).str());
  EXPECT_NE(lines[5000].find("/w/4999.vorpart"), std::string::npos);
}

TEST_F(ReportWindowTest, TheReporterFunctionsAndTheirSwitch) {
  VORWorkspace ws(Workspace());
  ws.Product("top", {VORWorkspace::Instance("B.1", "bracket.vorpart")});
  ws.Part("bracket");
  VORDocument* top = ws.Open("top.vorproduct");
  ASSERT_TRUE(top);

  // An empty key is reported as ERR_0001; the error goes out to the caller.
  VORError* error = nullptr;
  EXPECT_EQ(AddErrorToReport(top, "", error, kCatalog), S_OK);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->GetMessageKey(), "ERR_0001");
  EXPECT_EQ(error->GetInformationOnErrorType(), VORError::Warning);
  // The error came back with a reference that belongs to the caller, who must release it.
  error->Release();

  // The parameter is part of the reported message.
  EXPECT_EQ(AddErrorToReport("VORPdiSessionServices.FileIsMissing", "unused", "/w/x.vorpart"),
            S_OK);
  VORListValVORBaseUnknown_var infos;
  Reporter()->GetInfoList(infos);
  ASSERT_EQ(infos.Size(), 2);
  // The list counts from 1: with two entries, infos[2] is the one just added.
  VORError* withParameter = VORIReporterInfo_var(infos[2])->GetError();
  VORUnicodeString parameter = "/w/x.vorpart";
  EXPECT_EQ(withParameter->GetNLSMessage(),
            Text("VORPdiSessionServices.FileIsMissing", &parameter));
  EXPECT_EQ(VORIReporterInfo_var(infos[2])->GetObject(), nullptr);

  // The object overload reports against the object's document.
  EXPECT_EQ(AddErrorToReport(VORBaseUnknown_var(top->GetRootProduct()), "Key.A", kCatalog), S_OK);
  // The list still holds two entries from before, yet its size is 3 afterwards and not 5, so
  // GetInfoList replaces the content instead of appending.
  Reporter()->GetInfoList(infos);
  ASSERT_EQ(infos.Size(), 3);
  // The root product was passed in, but the stored object is the document that contains it.
  EXPECT_EQ(VORIReporterInfo_var(infos[3])->GetObject(), static_cast<VORBaseUnknown*>(top));
  EXPECT_EQ(ResetReporter(), S_OK);
  EXPECT_EQ(Reporter()->GetMessageCount(), 0);
}

TEST_F(ReportWindowTest, TheSwitchTurnsOffOnlyTheObjectOverloadDisplayAndReset) {
  VORSetEnv("BRASK_FENWICK_NO_DISPLAY_REPORTER", "1");
  VORApplicationFrame::CreateFrame();
  // S_OK does not mean that a message was stored: with the switch on, this overload succeeds and
  // leaves the reporter empty.
  EXPECT_EQ(AddErrorToReport(VORBaseUnknown_var(), "Key.A", kCatalog), S_OK);
  EXPECT_TRUE(Keys().empty());
  VORError* error = nullptr;
  EXPECT_EQ(AddErrorToReport(nullptr, "Key.B", error, kCatalog), S_OK);
  error->Release();
  EXPECT_EQ(AddErrorToReport("Key.C", nullptr, nullptr), S_OK);
  VORPdiReportWindowManager::AddWarningMessage(nullptr, "Key.D", kCatalog);
  VORPdiReportWindowManager::AddMessage(nullptr, nullptr, 1);
  // Key.A is absent because it went through the switched-off overload. The fourth entry is the
  // catalog name, standing in for the null error.
  EXPECT_EQ(Keys(), (std::vector<std::string>{"Key.B", "Key.C", "Key.D", kCatalog}));
  // Four messages and a main window are there, so only the switch keeps the dialog away; the
  // answer is S_OK all the same.
  EXPECT_EQ(DisplayReporter("Title"), S_OK);
  EXPECT_EQ(ResetReporter(), S_OK);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(Keys().size(), 4u) << "reset did nothing";
}

TEST_F(ReportWindowTest, TheCriticalMessage) {
  // Without user interface (no current engine asks for one): nothing shown.
  VORListValVORUnicodeString lines{"a.vorpart", "b.vorpart"};
  VORString prefix = "CriticalErrorUnload";
  // The answer is 1 when nothing was shown and 0 when the dialog came up, as in the loop further
  // down.
  EXPECT_EQ(DisplayCriticalMessage(lines, prefix), 1);
  EXPECT_TRUE(VORDialogs::Recorded().empty());

  VORIPdiEngineManager_var manager(VORSession::GetPtrSession());
  ASSERT_TRUE(manager);
  // The message needs both a current engine that asks for user interface and a frame to show it
  // in.
  ASSERT_EQ(manager->SetCurrentEngine("LUMEngine"), S_OK);
  VORApplicationFrame::CreateFrame();
  auto text = [](const char* key, const char* fallback) {
    return VORMsgCatalog::BuildMessage(kCatalog, key, nullptr, 0, fallback);
  };
  // The first case takes its intro and closing text from the catalog through the prefix, with the
  // given lines between them. The second has an unknown prefix and no lines, so the built-in
  // English texts must appear.
  struct Case {
    VORListValVORUnicodeString lines;
    const char* prefix;
    VORUnicodeString expected;
  } cases[] = {
      {{"a.vorpart", "b.vorpart"},
       "CriticalErrorUnload",
       text("CriticalErrorUnload.Intro.Text", "") + "a.vorpart\nb.vorpart\n" +
           text("CriticalErrorUnload.Msg.Text", "")},
      {{},
       "NoSuchPrefix",
       VORUnicodeString("Warning!\n") + "\n" +
           "The operation in progress has probably failed. You should cancel it if possible.\n "
           "You had better disconnect Trellan and exit BRASK!"},
  };
  for (Case& c : cases) {
    // Clearing for each case makes entry 0 the dialog of this case.
    VORDialogs::ClearRecorded();
    VORString casePrefix = c.prefix;
    EXPECT_EQ(DisplayCriticalMessage(c.lines, casePrefix), 0);
    ASSERT_EQ(VORDialogs::Recorded().size(), 1u);
    const VORDialogRecord& shown = VORDialogs::Recorded()[0];
    // Name, style and title are the same for both cases; the prefix affects the text alone.
    EXPECT_EQ(shown.name, "Critical Error on Unload");
    EXPECT_EQ(shown.style, 0x10100200u);
    EXPECT_EQ(shown.title, text("CriticalError.Title", "Critical abnormal situation"));
    EXPECT_EQ(shown.text, c.expected) << c.prefix;
  }
}

} // namespace
