// Recorded notification dialogs: what is recorded, where answers come from,
// and the delayed destruction.
#include "VORDialogs.h"
#include "VORHostTestFixture.h"

namespace {

class DialogTest : public VORHostTest {};

TEST_F(DialogTest, ShowingRecordsTheDialogAndAnswersItsDefaultButton) {
  VORDlgWindow main(nullptr, "MainWindow");
  auto* dialog = new VORDlgNotify(&main, "Ask", VORDlgNfyQuestion | VORDlgNfyYesNo);
  EXPECT_EQ(dialog->DisplayBlocked("The text", "The title"), VORDlgNfyAnswerYes);
  dialog->RequestDelayedDestruction();

  ASSERT_EQ(VORDialogs::Recorded().size(), 1u);
  const VORDialogRecord& r = VORDialogs::Recorded()[0];
  EXPECT_EQ(r.kind, "Notify");
  EXPECT_EQ(r.name, "Ask");
  EXPECT_EQ(r.parentName, "MainWindow");
  EXPECT_EQ(r.style, VORDlgNfyQuestion | VORDlgNfyYesNo);
  EXPECT_EQ(r.title, "The title");
  EXPECT_EQ(r.text, "The text");
  EXPECT_EQ(r.answer, VORDlgNfyAnswerYes);

  struct Case {
    std::uint64_t style;
    int answer;
  };
  for (Case c :
       {Case{VORDlgNfyOK, VORDlgNfyAnswerOK}, Case{VORDlgNfyOKCancel, VORDlgNfyAnswerOK},
        Case{VORDlgNfyYesNoCancel, VORDlgNfyAnswerYes},
        Case{VORDlgNfyAbortRetryIgnore, VORDlgNfyAnswerAbort}, Case{0, VORDlgNfyAnswerOK}}) {
    auto* d = new VORDlgNotify(nullptr, "Plain", c.style);
    EXPECT_EQ(d->DisplayBlocked("", ""), c.answer) << c.style;
    d->RequestDelayedDestruction();
  }
  EXPECT_EQ(VORDialogs::Recorded().back().parentName, "");
}

TEST_F(DialogTest, QueuedAnswersComeFirstThenByNameThenTheDefault) {
  VORDialogAnswers::SetDefault(VORDlgNfyAnswerCancel);
  VORDialogAnswers::SetForName("Named", VORDlgNfyAnswerNo);
  VORDialogAnswers::Push(VORDlgNfyAnswerRetry);
  VORDialogAnswers::Push(VORDlgNfyAnswerIgnore);
  auto show = [](const char* name) {
    auto* d = new VORDlgNotify(nullptr, name, VORDlgNfyYesNo);
    int answer = d->DisplayBlocked("t", "T");
    d->RequestDelayedDestruction();
    return answer;
  };
  EXPECT_EQ(show("Named"), VORDlgNfyAnswerRetry);
  EXPECT_EQ(show("Other"), VORDlgNfyAnswerIgnore);
  EXPECT_EQ(show("Named"), VORDlgNfyAnswerNo);
  EXPECT_EQ(show("Other"), VORDlgNfyAnswerCancel);
  VORDialogAnswers::Clear();
  EXPECT_EQ(show("Named"), VORDlgNfyAnswerYes);
}

TEST_F(DialogTest, DelayedDestructionHappensLaterAndUnloadClosesTheRest) {
  auto* requested = new VORDlgNotify(nullptr, "Requested", VORDlgNfyOK);
  new VORDlgNotify(nullptr, "Forgotten", VORDlgNfyOK); // the host closes it at unload
  requested->DisplayBlocked("t", "T");
  requested->RequestDelayedDestruction();
  EXPECT_EQ(VORDialogs::PendingDestructions(), 1);
  VORDialogs::RunDelayedDestructions();
  EXPECT_EQ(VORDialogs::PendingDestructions(), 0);
  // The record outlives the dialog.
  ASSERT_EQ(VORDialogs::Recorded().size(), 1u);
  EXPECT_EQ(VORDialogs::Recorded()[0].name, "Requested");

  VORDialogAnswers::Push(VORDlgNfyAnswerNo);
  VORPlatformUnload();
  // Leak checkers see "Forgotten" freed; records and answers are gone.
  ASSERT_EQ(VORPlatformLoad(), S_OK);
  EXPECT_TRUE(VORDialogs::Recorded().empty());
  auto* d = new VORDlgNotify(nullptr, "After", VORDlgNfyOK);
  EXPECT_EQ(d->DisplayBlocked("t", "T"), VORDlgNfyAnswerOK);
  d->RequestDelayedDestruction();
}

} // namespace
