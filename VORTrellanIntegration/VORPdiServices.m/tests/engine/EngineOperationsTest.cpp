// The engine entry points forward to the current engine unchanged: the
// arguments it receives are the caller's own, and its result comes back as it
// is. Without an engine they fail or leave their out arguments alone.
#include "EngineTestSupport.h"
#include "VORPdiEngineManager.h"
#include "VORPdiEngineOperations.h"
#include "VORSession.h"
#include "VORTestFixture.h"

#include <functional>

namespace {

// The session exists from the start but no engine is chosen, so a test that does not call Select
// runs in the state without an engine.
class EngineOperationsTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    ASSERT_NE(VORSession::Create_Session("operations"), nullptr);
  }
  // The recorder's settings are static and would otherwise carry over into the next test, along
  // with the items handed to it.
  void TearDown() override {
    // Configured items belong to this test.
    VORPdiEngineRecorder::Reset();
    VORTest::TearDown();
  }
  // A failed assertion in here leaves only this helper, so the calling test goes on and would then
  // report follow-up failures.
  static void Select(const char* engine) {
    ASSERT_EQ(VORIPdiEngineManager_var(VORSession::GetPtrSession())->SetCurrentEngine(engine),
              S_OK);
  }
};

// An operation on an item, as the caller sees it.
struct ItemOperation {
  // The name has two uses: it selects which engine method gets the prepared result, and it is
  // compared with the name the recorder noted.
  const char* operation;
  int position;
  // When false, the call drops the progress pointer it is given, and the test expects the engine
  // to have seen none.
  bool takesProgress;
  // Gives all entry points one signature, so a single loop can run them whether or not they take a
  // progress task or a revision.
  std::function<HRESULT(VORIDBItemInt_var&, VORIProgressTaskUI*)> call;
};

// Both tests over item operations loop through this table, so a new row is checked with an engine
// and without one.
const ItemOperation kItemOperations[] = {
    {"Save", 4, true, [](auto& i, auto* p) { return VORPdiEngineSave(i, p); }},
    {"CheckIn", 5, true, [](auto& i, auto* p) { return VORPdiEngineCheckIn(i, p); }},
    {"Release", 6, true, [](auto& i, auto* p) { return VORPdiEngineRelease(i, p); }},
    {"CheckOut", 7, false, [](auto& i, auto*) { return VORPdiEngineCheckOut(i); }},
    {"CheckOutPropagated", 8, false,
     [](auto& i, auto*) { return VORPdiEngineCheckOutPropagated(i); }},
    {"NewRelease", 9, false, [](auto& i, auto*) { return VORPdiEngineNewRelease(i); }},
    {"NewReleasePropagated", 10, false,
     [](auto& i, auto*) { return VORPdiEngineNewReleasePropagated(i); }},
    {"UndoCheckOut", 11, false, [](auto& i, auto*) { return VORPdiEngineUndoCheckOut(i); }},
    {"ReplaceSelRev", 12, false,
     [](auto& i, auto*) { return VORPdiEngineReplaceSelRev(i, "B.2"); }},
};

TEST_F(EngineOperationsTest, ItemOperationsReachTheEngineWithTheCallersArguments) {
  Select("LUMEngine");
  VORIDBItemInt_var item(new EngineTestItem);
  EngineTestProgress progress;
  // Raised by one for each operation, so Save expects 0x80040201, CheckIn 0x80040202 and
  // ReplaceSelRev, the ninth, 0x80040209. A result left over from another operation therefore
  // cannot pass as the right one.
  HRESULT distinct = static_cast<HRESULT>(0x80040200u);
  for (const ItemOperation& op : kItemOperations) {
    SCOPED_TRACE(op.operation);
    // A failure of the engine and a success other than 0 both come back as they are.
    for (HRESULT result : {++distinct, S_FALSE}) {
      // Cleared on every round, so the first recorded call is the one just made and a second
      // forwarding would show in the count.
      VORPdiEngineRecorder::ClearCalls();
      VORPdiEngineRecorder::SetResult(op.operation, result);
      EXPECT_EQ(op.call(item, &progress), result);
      ASSERT_EQ(VORPdiEngineRecorder::Calls().size(), 1u);
      const VORPdiEngineCall& call = VORPdiEngineRecorder::Calls()[0];
      EXPECT_EQ(call.engine, "LUMEngine");
      EXPECT_EQ(call.operation, op.operation);
      EXPECT_EQ(call.position, op.position);
      // Comparing addresses proves that no copy of the handle is made on the way, which matters
      // when an engine changes the item it is given.
      EXPECT_EQ(call.itemAddress, &item); // by reference, the caller's own handle
      EXPECT_EQ(call.item, item.Identity());
      EXPECT_EQ(call.progress, op.takesProgress ? &progress : nullptr);
      if (std::string(op.operation) == "ReplaceSelRev") {
        EXPECT_EQ(call.text1, "B.2");
      }
    }
  }
  // A null item and no progress task go through as well.
  VORIDBItemInt_var none;
  // The entry points do not check the item themselves: a null one still reaches the engine, and
  // the engine's S_OK comes back.
  VORPdiEngineRecorder::ClearCalls();
  VORPdiEngineRecorder::SetResult("Save", S_OK);
  EXPECT_EQ(VORPdiEngineSave(none, nullptr), S_OK);
  EXPECT_EQ(VORPdiEngineRecorder::Calls()[0].item, nullptr);
  EXPECT_EQ(VORPdiEngineRecorder::Calls()[0].progress, nullptr);
}

TEST_F(EngineOperationsTest, WithoutEngineEveryOperationFailsAndNothingIsCalled) {
  VORIDBItemInt_var item(new EngineTestItem);
  EngineTestProgress progress;
  for (const ItemOperation& op : kItemOperations)
    EXPECT_EQ(op.call(item, &progress), E_FAIL) << op.operation;
  EXPECT_EQ(VORPdiSetUI(1), E_FAIL);
  EXPECT_EQ(VORPdiEngineRefreshInfo(), E_FAIL);
  // This one returns a plain integer and not a result code, so without an engine it answers 0
  // instead of E_FAIL.
  EXPECT_EQ(VORPdiUseUI(), 0);

  // Out arguments stay as the caller had them.
  VORIDBItemInt_var current = item, doc = item;
  VORListValVORBaseUnknown_var items;
  // The lists hold one entry beforehand, so both clearing and appending would change the size
  // checked below. A null document is enough, as only the count is looked at.
  items.Append(VORBaseUnknown_var(item.get()));
  VORListPtrVORDocument docs;
  docs.Append(nullptr);
  VORPdiGetCurrentItem(current);
  VORPdiGetCurrentDocAsItem(doc);
  VORPdiGetCurrentItems(items);
  VORPdiGetCurrentDocsAsItems(docs);
  EXPECT_EQ(current, item);
  EXPECT_EQ(doc, item);
  EXPECT_EQ(items.Size(), 1);
  EXPECT_EQ(docs.Size(), 1);
  EXPECT_TRUE(VORPdiEngineRecorder::Calls().empty());
}

// The recorder is given prepared answers, and the test checks both that they arrive and that the
// engine wrote them straight into the caller's variables.
TEST_F(EngineOperationsTest, CurrentItemsAreFilledByTheEngineInTheCallersArguments) {
  Select("NYXEngine");
  VORIDBItemInt_var selected(new EngineTestItem), document(new EngineTestItem);
  VORListValVORBaseUnknown_var selection;
  selection.Append(VORBaseUnknown_var(selected.get()));
  selection.Append(VORBaseUnknown_var(document.get()));
  VORListPtrVORDocument documents;
  documents.Append(nullptr);
  documents.Append(nullptr);
  VORPdiEngineRecorder::SetCurrentItem(selected);
  VORPdiEngineRecorder::SetCurrentDocAsItem(document);
  VORPdiEngineRecorder::SetCurrentItems(selection);
  VORPdiEngineRecorder::SetCurrentDocsAsItems(documents);

  VORIDBItemInt_var item, doc;
  VORListValVORBaseUnknown_var items;
  VORListPtrVORDocument docs;
  VORPdiGetCurrentItem(item);
  VORPdiGetCurrentDocAsItem(doc);
  VORPdiGetCurrentItems(items);
  VORPdiGetCurrentDocsAsItems(docs);
  EXPECT_EQ(item, selected);
  EXPECT_EQ(doc, document);
  EXPECT_EQ(items, selection);
  EXPECT_EQ(docs.Size(), 2);

  // The out address is untyped because the four calls fill different types: single items, an item
  // list and a document list.
  struct Expected {
    const char* operation;
    int position;
    const void* out;
  };
  const Expected expected[] = {{"GetCurrentItem", 15, &item},
                               {"GetCurrentDocAsItem", 17, &doc},
                               {"GetCurrentItems", 16, &items},
                               {"GetCurrentDocsAsItems", 18, &docs}};
  // Calls are recorded in the order they were made, so the expected rows follow the calls above
  // and not the position numbers: 15, 17, 16, 18.
  ASSERT_EQ(VORPdiEngineRecorder::Calls().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const VORPdiEngineCall& call = VORPdiEngineRecorder::Calls()[i];
    EXPECT_EQ(call.operation, expected[i].operation);
    EXPECT_EQ(call.position, expected[i].position);
    EXPECT_EQ(call.outAddress, expected[i].out);
  }

  // An engine that answers nothing leaves the handle as it was.
  VORPdiEngineRecorder::Reset();
  // The reset removes the prepared item but not the selected engine, so the call still reaches an
  // engine, one that has nothing to give.
  VORIDBItemInt_var kept = selected;
  VORPdiGetCurrentItem(kept);
  EXPECT_EQ(kept, selected);
}

TEST_F(EngineOperationsTest, UserInterfaceFlagAndRefreshComeFromTheEngine) {
  Select("LUMEngine");
  EXPECT_EQ(VORPdiUseUI(), 1); // the stand-in engine starts with its interface on
  EXPECT_EQ(VORPdiSetUI(0), S_OK);
  EXPECT_EQ(VORPdiUseUI(), 0);
  // The entry point does not reduce the value to 0 or 1 as the automation property does; 42 comes
  // back as 42.
  VORPdiEngineRecorder::SetUseUI(42);
  EXPECT_EQ(VORPdiUseUI(), 42); // the integer as the engine gives it

  VORPdiEngineRecorder::SetResult("SetUI", static_cast<HRESULT>(0x80040777u));
  EXPECT_EQ(VORPdiSetUI(3), static_cast<HRESULT>(0x80040777u));
  // The engine receives the caller's 3 unchanged, even though it then answers with a failure.
  EXPECT_EQ(VORPdiEngineRecorder::CallsOf("SetUI").back().number1, 3);
  VORPdiEngineRecorder::SetResult("RefreshInfo", S_FALSE);
  EXPECT_EQ(VORPdiEngineRefreshInfo(), S_FALSE);
  EXPECT_EQ(VORPdiEngineRecorder::CallsOf("RefreshInfo").back().position, 25);
  EXPECT_EQ(VORPdiEngineRecorder::CallsOf("UseUI").back().position, 23);
}

TEST_F(EngineOperationsTest, EachCallAsksForTheEngineThatIsCurrentNow) {
  VORIDBItemInt_var item(new EngineTestItem);
  Select("LUMEngine");
  VORPdiEngineCheckOut(item);
  Select("NYXEngine");
  VORPdiEngineCheckOut(item);
  // An unknown name leaves no engine current, so the next call fails without reaching either
  // engine.
  VORIPdiEngineManager_var(VORSession::GetPtrSession())->SetCurrentEngine("none");
  EXPECT_EQ(VORPdiEngineCheckOut(item), E_FAIL);
  auto calls = VORPdiEngineRecorder::CallsOf("CheckOut");
  // Three check-outs were asked for but only two recorded, one for each engine in the order they
  // were selected.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].engine, "LUMEngine");
  EXPECT_EQ(calls[1].engine, "NYXEngine");
}

} // namespace
