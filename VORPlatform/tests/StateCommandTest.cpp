// The host's state commands: transitions in order with their conditions and
// actions, agents taking picks and notifications, states without agents,
// repeat mode and the delayed destruction of agents.
#include "VORProduct.h"
#include "VORStateCommand.h"
#include "VORHostTestFixture.h"
#include "VORWorkspace.h"

#include <string>
#include <vector>

namespace {

using Steps = std::vector<std::string>;

// Pick a product, then answer OK or Cancel; a pick of a product whose name is
// "Refused" ends the command at once; a transient state follows OK.
class PickAndConfirm : public VORStateCommand {
public:
  // The agents are created here and not with the graph, and they live as long as the command. In
  // repeat mode the same three agents serve each round and are reset in between.
  explicit PickAndConfirm(bool repeat) : VORStateCommand("PickAndConfirm", repeat) {
    pick = new VORPathElementAgent("Pick");
    pick->SetOrderedElementType("VORIAProduct");
    ok = new VORDialogAgent("OK");
    cancel = new VORDialogAgent("Cancel");
    // Ties the agent to one sender and one notification name. A name that neither agent accepts,
    // such as "Apply", passes without effect.
    ok->AcceptOnNotify(&dialog, "OK");
    cancel->AcceptOnNotify(&dialog, "Cancel");
  }
  ~PickAndConfirm() override {
    // The agents are handed to the host instead of being deleted here, because an event that is
    // still being handled may be using them. These are the three pending destructions counted in a
    // test below.
    pick->RequestDelayedDestruction();
    ok->RequestDelayedDestruction();
    cancel->RequestDelayedDestruction();
  }

  VORPathElementAgent* pick;
  VORDialogAgent* ok;
  VORDialogAgent* cancel;
  VORDialogNotifier dialog;
  Steps actions;
  bool answerOnShow = false; // the dialog answers OK as soon as it is shown

protected:
  void BuildGraph() override {
    VORCommandState* picking = AddDialogState("Picking");
    picking->AddDialogAgent(pick);
    VORCommandState* confirming = AddDialogState("Confirming");
    confirming->AddDialogAgent(ok);
    confirming->AddDialogAgent(cancel);
    confirming->SetEnterAction([this] {
      actions.push_back("show");
      // Sends the answer from inside the enter action, while the state is still being entered. The
      // agent must take it even so, without a later notification.
      if (answerOnShow) dialog.SendNotification("OK");
    });
    confirming->SetLeaveAction([this] { actions.push_back("hide"); });
    VORCommandState* finishing = AddDialogState("Finishing");

    AddTransition(
        picking, confirming,
        [this] {
          // If the value is no product the handle is null and the name stays empty. Empty differs
          // from "Refused", so the condition then holds.
          VORIAProduct_var product(pick->GetElementValue());
          VORUnicodeString name;
          if (product) product->get_PartNumber(name);
          return name != "Refused";
        },
        [this] {
          actions.push_back("picked");
          // Clears the answers of an earlier round. This belongs in the transition action, which
          // runs before the enter action: resetting later would wipe out an OK sent while the
          // dialog is shown.
          ok->InitializeAcquisition();
          cancel->InitializeAcquisition();
        });
    // It has no condition, so it is taken whenever the one before it is refused. It must be added
    // second, since transitions are tried in order and it would otherwise win each time. The null
    // target ends the command.
    AddTransition(picking, nullptr, nullptr, [this] { actions.push_back("refused"); });
    // The transition action runs before the leave action of the old state, so "confirmed" is
    // recorded before "hide".
    AddTransition(confirming, finishing, IsOutputSetCondition(ok),
                  [this] { actions.push_back("confirmed"); });
    AddTransition(confirming, nullptr, IsOutputSetCondition(cancel));
    // Finishing has no agents to wait for, so this unconditional transition is taken at once and
    // one OK carries the command to its end.
    AddTransition(finishing, nullptr, nullptr, [this] { actions.push_back("finished"); });
  }
  void OnDone() override { actions.push_back("done"); }
};

class StateCommandTest : public VORHostTest {
protected:
  void SetUp() override {
    VORHostTest::SetUp();
    VORWorkspace ws(Workspace());
    ws.Part("good");
    // The product name is what the condition reads as the part number. The instance is called
    // "Refused.1", so the comparison depends on this name and not on the instance's.
    ws.Part("refused", {{"product", {{"name", "Refused"}}}});
    ws.Product("top", {VORWorkspace::Instance("Good.1", "good.vorpart"),
                       VORWorkspace::Instance("Refused.1", "refused.vorpart")});
    top = ws.Open("top.vorproduct");
    ASSERT_NE(top, nullptr);
  }
  // Builds the path from the root product down to one instance; the last element is the one being
  // picked. Index 0 is Good.1 and 1 is Refused.1, in the order written in SetUp.
  VORPathElement_var Path(int instance) {
    VORPathElement_var path(new VORPathElement);
    path->AddChildElement(static_cast<VORIProduct*>(top->GetRootProduct()));
    path->AddChildElement(
        static_cast<VORIProduct*>(top->GetRootProduct()->GetInstances()[instance]));
    return path;
  }
  HRESULT PickInstance(int instance) {
    VORPathElement_var path = Path(instance);
    return VORStateCommands::Pick(path.get());
  }
  VORDocument* top = nullptr;
};

TEST_F(StateCommandTest, TransitionsRunInOrderWithTheirActions) {
  struct Case {
    const char* what;
    int instance;
    const char* answer; // null: nothing sent
    Steps history;
    Steps actions;
  };
  const Case cases[] = {
      {"OK",
       0,
       "OK",
       {"Picking", "Confirming", "Finishing", "(end)"},
       {"picked", "show", "confirmed", "hide", "finished", "done"}},
      {"Cancel",
       0,
       "Cancel",
       {"Picking", "Confirming", "(end)"},
       {"picked", "show", "hide", "done"}},
      {"a refused pick takes the second transition",
       1,
       nullptr,
       {"Picking", "(end)"},
       {"refused", "done"}},
      {"an answer nobody listens to changes nothing",
       0,
       "Apply",
       {"Picking", "Confirming"},
       {"picked", "show"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The handle keeps the command alive after it has ended, so that its history and actions can
    // still be read.
    VORStateCommand_var held(new PickAndConfirm(false));
    auto* command = static_cast<PickAndConfirm*>(held.get());
    ASSERT_EQ(VORStateCommands::Start(command), S_OK);
    EXPECT_EQ(VORStateCommands::GetRunningCommand(), command);
    EXPECT_EQ(PickInstance(c.instance), S_OK);
    if (c.answer) command->dialog.SendNotification(c.answer);
    EXPECT_EQ(command->GetHistory(), c.history);
    EXPECT_EQ(command->actions, c.actions);
    // A finished command has "(end)" last in its history. The "Apply" row still waits in
    // Confirming, so it is not done until the Cancel below.
    EXPECT_EQ(command->IsDone(), c.history.back() == "(end)");
    command->Cancel();
    // The host holds finished commands until the event is over; this ends the event between the
    // cases.
    VORStateCommands::RunDelayedDestructions();
  }
}

TEST_F(StateCommandTest, AnAnswerGivenWhileTheDialogOpensIsTaken) {
  VORStateCommand_var held(new PickAndConfirm(false));
  auto* command = static_cast<PickAndConfirm*>(held.get());
  command->answerOnShow = true;
  ASSERT_EQ(VORStateCommands::Start(command), S_OK);
  // One pick is enough here: it resets the agents, shows the dialog, takes the OK sent while
  // showing, and runs on through Finishing to the end.
  ASSERT_EQ(PickInstance(0), S_OK);
  EXPECT_TRUE(command->IsDone());
  EXPECT_EQ(command->GetHistory(), (Steps{"Picking", "Confirming", "Finishing", "(end)"}));
}

TEST_F(StateCommandTest, PicksOfTheWrongKindAreRefused) {
  VORStateCommand_var held(new PickAndConfirm(false));
  auto* command = static_cast<PickAndConfirm*>(held.get());
  ASSERT_EQ(VORStateCommands::Start(command), S_OK);
  // A path whose leaf is a document offers no product: the agent waits on.
  VORPathElement_var document(new VORPathElement);
  document->AddChildElement(top);
  EXPECT_EQ(VORStateCommands::Pick(document.get()), E_FAIL);
  EXPECT_EQ(VORStateCommands::Pick(nullptr), E_FAIL);
  EXPECT_FALSE(command->pick->IsOutputSet());
  EXPECT_EQ(command->GetHistory(), Steps{"Picking"});
  // Without a running command nothing takes a pick.
  command->Cancel();
  EXPECT_EQ(VORStateCommands::GetRunningCommand(), nullptr);
  EXPECT_EQ(PickInstance(0), E_FAIL);
}

TEST_F(StateCommandTest, RepeatModeStartsAgainWithFreshAgents) {
  VORStateCommand_var held(new PickAndConfirm(true));
  auto* command = static_cast<PickAndConfirm*>(held.get());
  ASSERT_EQ(VORStateCommands::Start(command), S_OK);
  // The second round only works if the agents start empty again; a pick or an answer left over
  // would change the steps in the history.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(PickInstance(0), S_OK);
    command->dialog.SendNotification("OK");
  }
  EXPECT_FALSE(command->IsDone());
  EXPECT_FALSE(command->pick->IsOutputSet());
  // The history goes on across rounds. Two full rounds of four entries are followed by a ninth,
  // "Picking", where the command waits, which is why it is not done before Cancel.
  EXPECT_EQ(command->GetHistory(), (Steps{"Picking", "Confirming", "Finishing", "(end)", "Picking",
                                          "Confirming", "Finishing", "(end)", "Picking"}));
  command->Cancel();
  EXPECT_TRUE(command->IsDone());
}

TEST_F(StateCommandTest, AgentsAreDestroyedAfterTheCommandOnceTheEventIsOver) {
  // Earlier tests may have left destructions pending, so the first check compares with this count
  // and not with zero.
  int before = VORStateCommands::PendingDestructions();
  {
    VORStateCommand_var held(new PickAndConfirm(false));
    ASSERT_EQ(VORStateCommands::Start(held.get()), S_OK);
    held->Cancel();
  }
  // The host still holds the finished command until the event is over.
  EXPECT_EQ(VORStateCommands::PendingDestructions(), before);
  // Releases the host's reference, which is the last one, so the command's destructor queues its
  // agents. What is queued during a run waits for the next one, so two runs are needed.
  VORStateCommands::RunDelayedDestructions();
  // The command is gone; its agents waited for this event to end.
  EXPECT_EQ(VORStateCommands::PendingDestructions(), 3);
  VORStateCommands::RunDelayedDestructions();
  EXPECT_EQ(VORStateCommands::PendingDestructions(), 0);
}

TEST_F(StateCommandTest, FactoriesStartCommandsByName) {
  VORStateCommands::RegisterFactory("PickAndConfirm", [] {
    VORStateCommand* command = new PickAndConfirm(false);
    // The factory hands over a reference along with the raw pointer. The host takes that one over
    // without adding its own, so the count below is 1.
    command->AddRef();
    return command;
  });
  VORStateCommand* command = VORStateCommands::Start("PickAndConfirm");
  ASSERT_NE(command, nullptr);
  // The host keeps the command while it runs.
  EXPECT_EQ(command->RefCount(), 1u);
  EXPECT_EQ(VORStateCommands::GetRunningCommand(), command);
  EXPECT_EQ(command->GetHistory(), Steps{"Picking"});
  // A name without a registered factory gives null.
  EXPECT_EQ(VORStateCommands::Start("Unknown"), nullptr);
  // Platform unload cancels what still runs.
}

} // namespace
