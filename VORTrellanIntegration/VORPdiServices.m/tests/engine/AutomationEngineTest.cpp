// The automation engine: every operation of VORIAPdiEngine, in slot order,
// reaches its engine slot with converted arguments; items come back as
// automation items; the exit hooks see every call.
#include "EngineTestSupport.h"
#include "VOREPdiEngine.h"
#include "VORPdiEngineManager.h"
#include "VORSession.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <climits>
#include <functional>
#include <memory>
#include <string>

namespace {

// Drives the automation engine against a recording engine that notes the calls it gets and gives
// back preset answers. The fixture opens a document, selects the engine and obtains the document's
// item in both its forms, the engine's and the automation one. The tests call an automation
// operation, then look at the recorded engine call, the result and the out values. They cover the
// forwarding of each slot, failing or missing items, an object with no engine behind it, and
// options outside the engine's integer range.
class AutomationEngineTest : public VORTest {
protected:
  // The order matters: the document must be open before an item can be made from it, and an engine
  // must be current before GetCurrentEngine can return it. The ASSERTs stop the setup at the first
  // step that fails.
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
    ws->Part("bracket");
    document = ws->Open("bracket.vorpart");
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(Manager()->SetCurrentEngine("LUMEngine"), S_OK);
    engine = Manager()->GetCurrentEngine();
    ASSERT_TRUE(engine);
    item = VORIDBItemInt_var(document);
    automationItem = VORIAPdiDBItem_var(item);
    ASSERT_TRUE(automationItem);
  }
  // Clears the recorder's presets, then drops the item and engine references before the workspace
  // they were obtained with, and leaves the base fixture for last.
  void TearDown() override {
    VORPdiEngineRecorder::Reset();
    automationItem = nullptr;
    item = nullptr;
    engine = nullptr;
    ws.reset();
    VORTest::TearDown();
  }
  static VORIPdiEngineManager_var Manager() {
    return VORIPdiEngineManager_var(VORSession::GetPtrSession());
  }

  std::unique_ptr<VORWorkspace> ws;
  VORDocument* document = nullptr;
  VORIAPdiEngine_var engine;
  VORIDBItemInt_var item;
  VORIAPdiDBItem_var automationItem;
};

// Takes over an automation item handed out.
VORIAPdiDBItem_var Adopt(VORIAPdiDBItem* out) {
  return VORIAPdiDBItem_var::Adopt(out);
}

TEST_F(AutomationEngineTest, EveryOperationForwardsToItsEngineSlot) {
  VORIAPdiDBItem* ai = automationItem.get();
  // Items are compared by identity, so a different item with equal content would not pass.
  const VORBaseUnknown* itemIdentity = item.Identity();
  VORPdiEngineRecorder::SetItemForKey("/a/b.vorpart", item);
  VORPdiEngineRecorder::SetItemForObject(VORBaseUnknown_var(document), item);
  VORPdiEngineRecorder::SetItemForIndex(3, item);
  VORPdiEngineRecorder::SetItemStatus(42);
  VORPdiEngineRecorder::SetItemPDMInfo("rev B");
  // Deliberately neither 0 nor 1: the automation side must turn the 7, and the 2 set below, into a
  // plain 1.
  VORPdiEngineRecorder::SetUseUI(7);
  VORPdiEngineRecorder::SetInitialized(2);

  // One row for each operation. The call runs first; check then sees the recorded engine call and,
  // through the captured variables, the out values.
  struct Slot {
    int position;                // in VORIAPdiEngine, after the five base operations
    const char* operation;       // the automation operation the hooks report
    const char* engineOperation; // null: the engine is not called
    int engineSlot;
    std::function<HRESULT()> call;
    HRESULT expected;
    std::function<void(const VORPdiEngineCall&)> check; // the engine's call
  };
  // The item operations take no progress argument on the automation side, so the engine must
  // receive a null one.
  auto sameItem = [&](const VORPdiEngineCall& call) {
    EXPECT_EQ(call.item, itemIdentity);
    EXPECT_EQ(call.progress, nullptr);
  };
  // Starts at a value that no correct answer gives. The row for get_IsInitialized puts the 9 back,
  // because get_UseUI has already left a 1 here.
  unsigned char flag = 9;
  long status = 0;
  VORIAPdiDBItem* out = nullptr;
  VORAutoBSTR info;
  // Takes the reference out of the shared variable and leaves it null, so the next row that hands
  // out an item starts clean and cannot pass on an old pointer.
  auto outItem = [&] {
    // The item handed out is the engine's item's automation face.
    VORIAPdiDBItem_var got = Adopt(std::exchange(out, nullptr));
    EXPECT_TRUE(got);
    EXPECT_EQ(got ? got->GetImpl() : nullptr, document);
  };
  // The rows are in interface order, from position 6 to 27, and the loop below relies on that. The
  // engine slot is the operation's place in the engine's own interface, which has a different
  // order: SaveItem is 16 here and 4 there.
  const Slot slots[] = {
      {6, "Reserved", nullptr, 0, [&] { return engine->Reserved(); }, E_NOTIMPL, nullptr},
      {7, "get_UseUI", "UseUI", 23, [&] { return engine->get_UseUI(flag); }, S_OK,
       [&](const VORPdiEngineCall&) { EXPECT_EQ(flag, 1); }},
      {8, "put_UseUI", "SetUI", 24, [&] { return engine->put_UseUI(5); }, S_OK,
       [](const VORPdiEngineCall& call) { EXPECT_EQ(call.number1, 1); }},
      {9, "Initialize", "Initialize", 1,
       [&] { return engine->Initialize(VORAutoBSTR("user"), VORAutoBSTR("Kolben – Ø")); }, S_OK,
       [](const VORPdiEngineCall& call) {
         EXPECT_EQ(call.text1, "user");
         // The dash and the Ø lie outside ASCII, so a conversion that loses characters would show
         // here.
         EXPECT_EQ(call.text2, "Kolben – Ø");
       }},
      {10, "Terminate", "Terminate", 2, [&] { return engine->Terminate(); }, S_OK, nullptr},
      {11, "get_IsInitialized", "IsInitialized", 3,
       [&] { return engine->get_IsInitialized(flag = 9); }, S_OK,
       [&](const VORPdiEngineCall&) { EXPECT_EQ(flag, 1); }},
      {12, "GetItemFromPath", "GetPdiDBItemIntFromVORUnicodeString", 13,
       [&] { return engine->GetItemFromPath(VORAutoBSTR("/a/b.vorpart"), out); }, S_OK,
       [&](const VORPdiEngineCall& call) {
         EXPECT_EQ(call.text1, "/a/b.vorpart");
         outItem();
       }},
      {13, "GetItemFromObject", "GetPdiDBItemIntFromVORBaseUnknown", 14,
       [&] { return engine->GetItemFromObject(document, out); }, S_OK,
       [&](const VORPdiEngineCall& call) {
         EXPECT_EQ(call.object, static_cast<const VORBaseUnknown*>(document));
         outItem();
       }},
      {14, "GetItemStatus", "GetItemStatus", 19, [&] { return engine->GetItemStatus(ai, status); },
       S_OK,
       [&](const VORPdiEngineCall& call) {
         EXPECT_EQ(call.item, itemIdentity);
         EXPECT_EQ(status, 42);
       }},
      {15, "SetItemOption", "SetItemOption", 20, [&] { return engine->SetItemOption(ai, -17); },
       S_OK,
       [&](const VORPdiEngineCall& call) {
         EXPECT_EQ(call.item, itemIdentity);
         // A negative option must arrive with its sign.
         EXPECT_EQ(call.number1, -17);
       }},
      {16, "SaveItem", "Save", 4, [&] { return engine->SaveItem(ai); }, S_OK, sameItem},
      {17, "CheckInItem", "CheckIn", 5, [&] { return engine->CheckInItem(ai); }, S_OK, sameItem},
      {18, "ReleaseItem", "Release", 6, [&] { return engine->ReleaseItem(ai); }, S_OK, sameItem},
      {19, "CheckOutItem", "CheckOut", 7, [&] { return engine->CheckOutItem(ai); }, S_OK, sameItem},
      {20, "NewReleaseItem", "NewRelease", 9, [&] { return engine->NewReleaseItem(ai); }, S_OK,
       sameItem},
      {21, "UndoCheckOutItem", "UndoCheckOut", 11, [&] { return engine->UndoCheckOutItem(ai); },
       S_OK, sameItem},
      {22, "GetSelectedItem", "GetItemFromSelection", 21,
       [&] { return engine->GetSelectedItem(3, 2, out); }, S_OK,
       [&](const VORPdiEngineCall& call) {
         // Index and second number differ, so swapped arguments would be noticed.
         EXPECT_EQ(call.number1, 3);
         EXPECT_EQ(call.number2, 2);
         outItem();
       }},
      {23, "GetWorkspaceItem", "GetItemFromWorkspace", 22,
       [&] { return engine->GetWorkspaceItem(3, 65535, out); }, S_OK,
       [&](const VORPdiEngineCall& call) {
         // Passed through a signed 16-bit value, 65535 would arrive as -1.
         EXPECT_EQ(call.number2, 65535);
         outItem();
       }},
      {24, "CheckOutPropagatedItem", "CheckOutPropagated", 8,
       [&] { return engine->CheckOutPropagatedItem(ai); }, S_OK, sameItem},
      {25, "NewReleasePropagatedItem", "NewReleasePropagated", 10,
       [&] { return engine->NewReleasePropagatedItem(ai); }, S_OK, sameItem},
      {26, "RefreshInfo", "RefreshInfo", 25, [&] { return engine->RefreshInfo(); }, S_OK, nullptr},
      {27, "GetItemPDMInfo", "GetItemPDMInfo", 26,
       [&] { return engine->GetItemPDMInfo(ai, info.Out()); }, S_OK,
       [&](const VORPdiEngineCall& call) {
         EXPECT_EQ(call.item, itemIdentity);
         VORUnicodeString text;
         text.BuildFromBSTR(info);
         EXPECT_EQ(text, "rev B");
       }},
  };
  int expectedPosition = 6;
  for (const Slot& slot : slots) {
    SCOPED_TRACE(slot.operation);
    // Counting along with the rows catches a gap or a swapped row in the table.
    EXPECT_EQ(slot.position, expectedPosition++);
    // Both records are emptied before the call, so the counts below belong to this operation
    // alone.
    VORPdiEngineRecorder::ClearCalls();
    VORClearAutomationCalls();
    EXPECT_EQ(slot.call(), slot.expected);

    const auto& calls = VORPdiEngineRecorder::Calls();
    // Reserved answers E_NOTIMPL by itself; the engine must not hear of it, but the hook checks
    // below still apply.
    if (!slot.engineOperation) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].engine, "LUMEngine");
      EXPECT_EQ(calls[0].operation, slot.engineOperation);
      EXPECT_EQ(calls[0].position, slot.engineSlot);
      if (slot.check) slot.check(calls[0]);
    }
    // The exit hooks frame the call.
    const auto& hooks = VORAutomationCalls();
    // One entry from before the call and one from after it. The result can be known only to the
    // second, which is why the details are read from there.
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_FALSE(hooks[0].after);
    EXPECT_TRUE(hooks[1].after);
    EXPECT_EQ(hooks[1].operation, slot.operation);
    EXPECT_EQ(hooks[1].interfaceName, "VORIAPdiEngine");
    EXPECT_EQ(hooks[1].result, slot.expected);
    // The hooks report the implementing object, not the interface pointer the call was made on.
    EXPECT_EQ(hooks[1].object, engine->GetImpl());
  }
}

TEST_F(AutomationEngineTest, ItemsOutFailWithoutAnAutomationItem) {
  VORIDBItemInt_var bare(new EngineTestItem); // an item with no automation face
  VORPdiEngineRecorder::SetItemForKey("bare", bare);
  VORPdiEngineRecorder::SetItemForKey("none", VORIDBItemInt_var());
  VORPdiEngineRecorder::SetItemForKey("good", item);
  struct Case {
    const char* key;
    HRESULT engineResult;
  };
  // Four ways to end without an item: one with no automation face, a null one, a key that was not
  // set up, and a good item whose lookup the engine reports as failed.
  for (const Case& c : {Case{"bare", S_OK}, Case{"none", S_OK}, Case{"unknown", S_OK},
                        Case{"good", E_ACCESSDENIED}}) {
    SCOPED_TRACE(c.key);
    VORPdiEngineRecorder::SetResult("GetPdiDBItemIntFromVORUnicodeString", c.engineResult);
    // A bogus non-null start value proves that the operation itself sets the out pointer to null
    // on failure.
    VORIAPdiDBItem* out = reinterpret_cast<VORIAPdiDBItem*>(0x1);
    // The engine's E_ACCESSDENIED becomes E_FAIL here, whereas CheckInItem further down passes the
    // same code on unchanged.
    EXPECT_EQ(engine->GetItemFromPath(VORAutoBSTR(c.key), out), E_FAIL);
    EXPECT_EQ(out, nullptr);
  }
  // A foreign or null automation item goes on as a null item.
  VORPdiEngineRecorder::ClearCalls();
  // The adapter does not reject the null item; it calls the engine and leaves the decision to it.
  EXPECT_EQ(engine->CheckOutItem(nullptr), S_OK);
  ASSERT_EQ(VORPdiEngineRecorder::Calls().size(), 1u);
  EXPECT_EQ(VORPdiEngineRecorder::Calls()[0].item, nullptr);
  // Engine failures go through unchanged; put_UseUI answers 0 regardless.
  VORPdiEngineRecorder::SetResult("CheckIn", E_ACCESSDENIED);
  VORPdiEngineRecorder::SetResult("SetUI", E_FAIL);
  EXPECT_EQ(engine->CheckInItem(automationItem.get()), E_ACCESSDENIED);
  EXPECT_EQ(engine->put_UseUI(0), S_OK);
  // Although the engine refused, the value did reach it.
  EXPECT_EQ(VORPdiEngineRecorder::CallsOf("SetUI").back().number1, 0);
  // An empty PDM text is a failure.
  VORPdiEngineRecorder::SetItemPDMInfo("");
  VORAutoBSTR info;
  EXPECT_EQ(engine->GetItemPDMInfo(automationItem.get(), info.Out()), E_FAIL);
  EXPECT_TRUE(info.IsNull());
  // No string may be left over, neither the keys passed in above nor a text from the failed call.
  EXPECT_EQ(VORBSTRLiveCount(), 0);
}

TEST_F(AutomationEngineTest, WithoutEngineBehindItEveryOperationFails) {
  // An object without an engine interface, wrapped directly instead of being fetched from the
  // manager.
  VORBaseUnknown_var bare(new VORObject("NotAnEngine"));
  VOREPdiEngine automation(bare.get());
  // These start values are checked after the calls: a failing operation must leave the flag and
  // the status as they were.
  unsigned char flag = 9;
  long status = 5;
  VORIAPdiDBItem* out = nullptr;
  VORBSTR text = nullptr;
  VORIAPdiDBItem* ai = automationItem.get();
  // The operations of the slot table except Reserved, which is checked on its own at the end
  // because it answers E_NOTIMPL with or without an engine.
  const std::function<HRESULT()> calls[] = {
      [&] { return automation.get_UseUI(flag); },
      [&] { return automation.put_UseUI(1); },
      [&] { return automation.Initialize(nullptr, nullptr); },
      [&] { return automation.Terminate(); },
      [&] { return automation.get_IsInitialized(flag); },
      [&] { return automation.GetItemFromPath(nullptr, out); },
      [&] { return automation.GetItemFromObject(nullptr, out); },
      [&] { return automation.GetItemStatus(ai, status); },
      [&] { return automation.SetItemOption(ai, 1); },
      [&] { return automation.SaveItem(ai); },
      [&] { return automation.CheckInItem(ai); },
      [&] { return automation.ReleaseItem(ai); },
      [&] { return automation.CheckOutItem(ai); },
      [&] { return automation.NewReleaseItem(ai); },
      [&] { return automation.UndoCheckOutItem(ai); },
      [&] { return automation.GetSelectedItem(1, 1, out); },
      [&] { return automation.GetWorkspaceItem(1, 1, out); },
      [&] { return automation.CheckOutPropagatedItem(ai); },
      [&] { return automation.NewReleasePropagatedItem(ai); },
      [&] { return automation.RefreshInfo(); },
      [&] { return automation.GetItemPDMInfo(ai, text); },
  };
  VORPdiEngineRecorder::ClearCalls();
  for (const auto& call : calls)
    EXPECT_EQ(call(), E_FAIL);
  EXPECT_EQ(flag, 9);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(text, nullptr);
  // The failures must come from the adapter itself; the engine that is still current in the
  // session must not be used as a substitute.
  EXPECT_TRUE(VORPdiEngineRecorder::Calls().empty());
  EXPECT_EQ(automation.Reserved(), E_NOTIMPL);
}

// An option reaches the engine as it was given or not at all: a value past
// the engine's integer is refused, never cut down to another option.
TEST_F(AutomationEngineTest, AnOptionPastTheEnginesIntegerIsRefused) {
  struct Case {
    long option;
    HRESULT expected;
  };
  // These values need a long wider than int. Cut to 32 bits, INT_MAX + 1 would turn into INT_MIN
  // and (1L << 32) + 1 into 1, both valid options, so the range has to be checked before the
  // conversion.
  const Case cases[] = {{INT_MIN, S_OK},
                        {INT_MAX, S_OK},
                        {static_cast<long>(INT_MAX) + 1, E_INVALIDARG},
                        {static_cast<long>(INT_MIN) - 1, E_INVALIDARG},
                        {(1L << 32) + 1, E_INVALIDARG}};
  for (const Case& c : cases) {
    VORPdiEngineRecorder::ClearCalls();
    EXPECT_EQ(engine->SetItemOption(automationItem.get(), c.option), c.expected) << c.option;
    if (c.expected == S_OK) {
      ASSERT_EQ(VORPdiEngineRecorder::Calls().size(), 1u);
      // Both limits belong to the accepted range and arrive unchanged.
      EXPECT_EQ(VORPdiEngineRecorder::Calls()[0].number1, c.option);
    } else {
      EXPECT_TRUE(VORPdiEngineRecorder::Calls().empty()) << c.option;
    }
  }
}

} // namespace
