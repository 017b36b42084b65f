// Notification dialogs from catalog keys: the recorded dialog's name, parent,
// style, title and text, the fallbacks, and when nothing is shown.
#include "VORApplicationFrame.h"
#include "VORDialogs.h"
#include "VORPdiDlgService.h"
#include "VORPdiEngineManager.h"
#include "VORPdiEngineOperations.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"

#include <filesystem>

namespace {

// Gives each test a catalog and a session of its own. Dialogs are recorded instead of waiting for
// a user, and the tests supply the answers in advance.
class NotifyTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    // A catalog of the test's own, in a reffiles folder searched first.
    WriteFile("reffiles/msgcatalog/NotifyTest.catalog", "Ask.Title = Title with /p1\n"
                                                        "Ask.Text = Text of /p1 and /p2.\n"
                                                        "Only.Text = Text only\n");
    UseOwnReffiles();
    ASSERT_NE(VORSession::Create_Session("notify"), nullptr);
  }
  // Brings up what a visible panel needs: a frame and a current engine. With the frame alone
  // VORPdiUseUI stays 0, as a test below shows. An assertion that fails in here leaves this helper
  // only, not the test that called it.
  static void Interactive() {
    ASSERT_NE(VORApplicationFrame::CreateFrame(), nullptr);
    ASSERT_EQ(VORIPdiEngineManager_var(VORSession::GetPtrSession())->SetCurrentEngine("LUMEngine"),
              S_OK);
    ASSERT_EQ(VORPdiUseUI(), 1);
  }
  // The list grows as dialogs are shown. A reference to one of its records is good only until the
  // next dialog, because the vector may move its elements.
  static const std::vector<VORDialogRecord>& Shown() { return VORDialogs::Recorded(); }
};

TEST_F(NotifyTest, DisplayNotifyShowsTheCatalogTitleAndTextWithParameters) {
  Interactive();
  // Answers the next dialog only. The second one below has no prepared answer and returns OK.
  VORDialogAnswers::Push(VORDlgNfyAnswerNo);
  VORUnicodeString parameters[] = {"a.vorpart", "b.vorpart"};
  VORUnicodeString text;
  int show = 1;
  EXPECT_EQ(VORPdiDlgService::DisplayNotify("Ask", parameters, VORDlgNfyYesNo, "NotifyTest", show,
                                            text, "_Unload"),
            VORDlgNfyAnswerNo);
  ASSERT_EQ(Shown().size(), 1u);
  const VORDialogRecord& r = Shown()[0];
  // The last argument is appended to a fixed base name; when it is empty, the base name stands
  // alone.
  EXPECT_EQ(r.name, "VORPdiNotifyDialog_Unload");
  EXPECT_EQ(r.parentName, "MainWindow");
  EXPECT_EQ(r.style, VORDlgNfyYesNo);
  EXPECT_EQ(r.title, "Title with /p1"); // titles take no parameters
  EXPECT_EQ(r.text, "Text of a.vorpart and b.vorpart.");
  EXPECT_EQ(text, r.text);

  // The overload without out text shows the same, with a count of parameters.
  EXPECT_EQ(VORPdiDlgService::DisplayNotify("Ask", parameters, VORDlgNfyOK, "NotifyTest", "", 1),
            VORDlgNfyAnswerOK);
  EXPECT_EQ(Shown().back().name, "VORPdiNotifyDialog");
  // The count is 1, so /p2 stays as it is although the array holds a second entry.
  EXPECT_EQ(Shown().back().text, "Text of a.vorpart and /p2.");
}

TEST_F(NotifyTest, MissingMessagesShowFallbacksNamingKeyAndCatalog) {
  Interactive();
  struct Case {
    const char* key;
    const char* catalog;
    const char* title;
    const char* text;
  };
  // Title and text fall back independently of each other: Only has a text but no title, so its
  // text is shown under a made-up title. A catalog that does not exist gives the same kind of
  // fallback as a missing key.
  const Case cases[] = {
      {"Nothing", "NotifyTest", "<Nothing.Title>",
       "<Nothing.Text> \n ERROR: not found in NotifyTest.VORNls"},
      {"Only", "NotifyTest", "<Only.Title>", "Text only"},
      {"Ask", "NoSuchCatalog", "<Ask.Title>",
       "<Ask.Text> \n ERROR: not found in NoSuchCatalog.VORNls"},
      // The library's own catalog has a title for critical errors.
      {"CriticalError", "VORTrellanIntegration", "Critical abnormal situation",
       "<CriticalError.Text> \n ERROR: not found in VORTrellanIntegration.VORNls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    VORUnicodeString text;
    int show = 1;
    VORPdiDlgService::DisplayNotify(c.key, nullptr, VORDlgNfyOK, c.catalog, show, text, "X");
    EXPECT_EQ(Shown().back().title, c.title);
    EXPECT_EQ(Shown().back().text, c.text);
    // The caller receives the same fallback text that the dialog shows.
    EXPECT_EQ(text, c.text);
    // The panel form builds the same fallbacks.
    VORPdiDlgService::DisplayNotify(c.key, VORDlgNfyOK, c.catalog, "Y");
    EXPECT_EQ(Shown().back().name, "VORPdiNotifyDialogY");
    EXPECT_EQ(Shown().back().title, c.title);
    EXPECT_EQ(Shown().back().text, c.text);
  }
}

TEST_F(NotifyTest, NothingIsShownWithoutShowFlagOrFrameButTheTextComesBack) {
  VORUnicodeString parameters[] = {"x", "y"};
  VORUnicodeString text;
  // The call without a frame has to come first, since Interactive creates one for the rest of the
  // test. Either reason for staying hidden gives -1.
  int hidden = 0, show = 1;
  // Batch session: no frame.
  EXPECT_EQ(
      VORPdiDlgService::DisplayNotify("Ask", parameters, VORDlgNfyOK, "NotifyTest", show, text, ""),
      -1);
  EXPECT_EQ(text, "Text of x and y.");
  Interactive();
  // Emptied so that the next comparison proves the hidden call filled it again.
  text.Clear();
  EXPECT_EQ(VORPdiDlgService::DisplayNotify("Ask", parameters, VORDlgNfyOK, "NotifyTest", hidden,
                                            text, ""),
            -1);
  EXPECT_EQ(text, "Text of x and y.");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(NotifyTest, WithoutUserInterfaceOnlyThePanelStaysHidden) {
  ASSERT_NE(VORApplicationFrame::CreateFrame(), nullptr);
  ASSERT_EQ(VORPdiUseUI(), 0); // no engine
  // A panel that stays hidden answers 1, whereas the forms with an out text answer -1.
  EXPECT_EQ(VORPdiDisplayPanel("Panel", VORDlgNfyOK, "NotifyTest", "Ask.Title", "", "Ask.Text", "",
                               nullptr, "", nullptr, 0),
            1);
  EXPECT_EQ(VORPdiDlgService::DisplayNotify("Ask", VORDlgNfyOK, "NotifyTest", ""), 1);
  EXPECT_TRUE(Shown().empty());
  // The forms with parameters still show while there is a frame.
  VORDialogAnswers::Push(VORDlgNfyAnswerCancel);
  // The extra null argument selects the form with parameters, which needs only the frame and not
  // an engine.
  EXPECT_EQ(VORPdiDlgService::DisplayNotify("Ask", nullptr, VORDlgNfyOKCancel, "NotifyTest", ""),
            VORDlgNfyAnswerCancel);
  EXPECT_EQ(Shown().size(), 1u);

  // The engine switched its interface off: same as no engine.
  ASSERT_EQ(VORIPdiEngineManager_var(VORSession::GetPtrSession())->SetCurrentEngine("LUMEngine"),
            S_OK);
  VORPdiSetUI(0);
  EXPECT_EQ(VORPdiDlgService::DisplayNotify("Ask", VORDlgNfyOK, "NotifyTest", ""), 1);
  // Still the single dialog from before, so the last call showed nothing.
  EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(NotifyTest, ThePanelUsesItsParentParametersAndExtraText) {
  Interactive();
  VORDlgWindow parent(nullptr, "CommandDialog");
  VORUnicodeString parameters[] = {"P1", "P2"};
  // This answer is tied to a dialog name, not to the order in which dialogs appear.
  VORDialogAnswers::SetForName("InsertWarning", VORDlgNfyAnswerRetry);
  // "T?" and "X?" are the texts to use when a key is missing; the catalog has both keys, so
  // neither appears.
  EXPECT_EQ(VORPdiDisplayPanel("InsertWarning", 0x10000200, "NotifyTest", "Ask.Title", "T?",
                               "Ask.Text", "X?", &parent, " (extra)", parameters, 2),
            VORDlgNfyAnswerRetry);
  const VORDialogRecord& r = Shown().back();
  EXPECT_EQ(r.name, "InsertWarning");
  EXPECT_EQ(r.parentName, "CommandDialog");
  EXPECT_EQ(r.style, 0x10000200u);
  // The panel fills parameters into the title too, unlike DisplayNotify, which left /p1 standing
  // there.
  EXPECT_EQ(r.title, "Title with P1");
  EXPECT_EQ(r.text, "Text of P1 and P2. (extra)"); // no separator added

  // Neither key exists, so the given texts are shown unchanged, and a null parent means the main
  // window.
  VORPdiDisplayPanel("Fallbacks", VORDlgNfyOK, "NotifyTest", "No.Title", "Warning on Insert",
                     "No.Text", "Part Number Conflict detected", nullptr, "", nullptr, 0);
  EXPECT_EQ(Shown().back().parentName, "MainWindow");
  EXPECT_EQ(Shown().back().title, "Warning on Insert");
  EXPECT_EQ(Shown().back().text, "Part Number Conflict detected");
  // Every dialog was handed back for destruction.
  EXPECT_EQ(VORDialogs::PendingDestructions(), 2);
}

TEST_F(NotifyTest, GetMessageInCatalogBuildsOrFailsLeavingTheMessage) {
  VORUnicodeString parameters[] = {"one", "two"};
  VORUnicodeString message = "untouched";
  EXPECT_EQ(GetMessageInCatalog("NotifyTest", "Ask.Text", parameters, message), S_OK);
  EXPECT_EQ(message, "Text of one and two.");
  // Without parameters the placeholders stay in the message, and the call still succeeds.
  EXPECT_EQ(GetMessageInCatalog("NotifyTest", "Ask.Text", nullptr, message), S_OK);
  EXPECT_EQ(message, "Text of /p1 and /p2.");
  // Reset once for the three failing calls below; the check after them covers all three.
  message = "untouched";
  EXPECT_EQ(GetMessageInCatalog("NotifyTest", "Missing", parameters, message), E_FAIL);
  EXPECT_EQ(GetMessageInCatalog("NoSuchCatalog", "Ask.Text", parameters, message), E_FAIL);
  // A catalog name with a folder step in it fails like an unknown one.
  EXPECT_EQ(GetMessageInCatalog("../NotifyTest", "Ask.Text", parameters, message), E_FAIL);
  EXPECT_EQ(message, "untouched");
}

} // namespace
