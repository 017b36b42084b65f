// The document's default callback manager: real subscribers, dispatch with the
// document as sender, and subscriptions that end with the subscriber or the
// document.
#include "VORCallbackManager.h"
#include "VORDocumentNotification.h"
#include "VORHostTestFixture.h"
#include "VORWorkspace.h"

#include <string>
#include <vector>

namespace {

struct Recorder : VOREventSubscriber {
  struct Call {
    std::string event;
    void* publisher;
    VORDocument* fed;
    VORSubscriberData data;
  };
  std::vector<Call> calls;
  VORCallback Subscribe(VORCallbackManager* manager, const char* event, VORSubscriberData data) {
    return manager->AddCallback(
        this, event,
        [this](VORCallbackEvent e, void* publisher, VORNotification* notification,
               VORSubscriberData d, VORCallback) {
          auto* first = dynamic_cast<VORFirstModificationNotification*>(notification);
          calls.push_back({e, publisher, first ? first->GetDocument() : nullptr, d});
        },
        data);
  }
};

class CallbackManagerTest : public VORHostTest {};

TEST_F(CallbackManagerTest, SubscribersOfADocumentEventAreCalledWithTheDocumentAsSender) {
  VORWorkspace ws(Workspace());
  ws.Part("bracket");
  ws.Part("frame");
  VORDocument* bracket = ws.Open("bracket.vorpart");
  VORDocument* frame = ws.Open("frame.vorpart");
  ASSERT_TRUE(bracket && frame);

  VORCallbackManager* manager = GetDefaultCallbackManager(bracket);
  ASSERT_TRUE(manager);
  EXPECT_EQ(GetDefaultCallbackManager(bracket), manager) << "one manager per document";
  EXPECT_NE(GetDefaultCallbackManager(frame), manager);

  int tag = 0;
  Recorder first, second;
  ASSERT_NE(first.Subscribe(manager, "Evt", &tag), 0);
  ASSERT_NE(second.Subscribe(manager, "Evt", nullptr), 0);
  ASSERT_NE(second.Subscribe(manager, "Other", nullptr), 0);
  Recorder onFrame;
  onFrame.Subscribe(GetDefaultCallbackManager(frame), "Evt", nullptr);

  VORVar<VORFirstModificationNotification> notification(new VORFirstModificationNotification);
  notification->FeedDocument(bracket);
  EXPECT_EQ(manager->DispatchCallbacks("Evt", notification.get(), bracket), 2);
  ASSERT_EQ(first.calls.size(), 1u);
  EXPECT_EQ(first.calls[0].event, "Evt");
  EXPECT_EQ(first.calls[0].publisher, static_cast<void*>(bracket));
  EXPECT_EQ(first.calls[0].fed, bracket);
  EXPECT_EQ(first.calls[0].data, &tag);
  EXPECT_EQ(second.calls.size(), 1u);
  EXPECT_TRUE(onFrame.calls.empty()) << "another document's manager is not called";

  // Removing a subscription, or a subscriber that dies, ends its callbacks.
  EXPECT_EQ(manager->RemoveCallbacks(&first, "Evt", &tag), 1);
  {
    Recorder shortLived;
    shortLived.Subscribe(manager, "Evt", nullptr);
    EXPECT_EQ(manager->CountCallbacks("Evt"), 2);
  }
  EXPECT_EQ(manager->CountCallbacks("Evt"), 1);
  EXPECT_EQ(manager->DispatchCallbacks("Evt", nullptr, bracket), 1);
  EXPECT_EQ(first.calls.size(), 1u);
}

TEST_F(CallbackManagerTest, AnUnloadedDocumentOrAnotherObjectHasNoManager) {
  VORWorkspace ws(Workspace());
  ws.Part("bracket");
  VORDocument* bracket = ws.Open("bracket.vorpart");
  ASSERT_TRUE(bracket);
  VORVar<VORDocument> held(bracket);
  Recorder recorder;
  recorder.Subscribe(GetDefaultCallbackManager(bracket), "Evt", nullptr);
  ASSERT_EQ(VORCountCallbacks(&recorder), 1);
  ASSERT_EQ(bracket->Unload(), S_OK);
  EXPECT_EQ(GetDefaultCallbackManager(bracket), nullptr);
  EXPECT_EQ(GetDefaultCallbackManager(nullptr), nullptr);
  VORVar<VORFirstModificationNotification> other(new VORFirstModificationNotification);
  EXPECT_EQ(GetDefaultCallbackManager(other.get()), nullptr);
  held = nullptr; // the document goes, and its manager's subscriptions with it
  EXPECT_EQ(VORCountCallbacks(&recorder), 0);
}

// What the first of three subscribers does while the dispatch runs, and who
// is called after it. Run under the sanitizers: a subscriber called with a
// freed document or a freed manager is a fault even when it does not crash.
TEST_F(CallbackManagerTest, ACallbackThatChangesTheSubscriptionsOrUnloadsTheDocument) {
  enum Action { RemoveLast, DeleteItself, UnloadDocument, SubscribeAnother };
  struct Case {
    const char* what;
    Action action;
    int called;      // callbacks the dispatch answers
    bool lastCalled; // the third subscriber ran
  } cases[] = {
      {"the first removes the last subscriber", RemoveLast, 2, false},
      {"the first deletes itself", DeleteItself, 3, true},
      {"the first unloads the document nobody else holds", UnloadDocument, 1, false},
      {"a subscription made during the dispatch waits for the next one", SubscribeAnother, 3, true},
  };
  for (const Case& c : cases) {
    VORWorkspace ws(Workspace());
    ws.Part("bracket");
    VORDocument* bracket = ws.Open("bracket.vorpart");
    ASSERT_TRUE(bracket);
    VORCallbackManager* manager = GetDefaultCallbackManager(bracket);
    ASSERT_TRUE(manager);

    auto* first = new VOREventSubscriber;
    VOREventSubscriber second, last, late;
    int lastCalls = 0, lateCalls = 0;
    std::vector<std::string> types; // what each later subscriber read of its sender
    auto readSender = [&](VORCallbackEvent, void* publisher, VORNotification*, VORSubscriberData,
                          VORCallback) {
      types.push_back(static_cast<VORDocument*>(publisher)->GetType().str());
    };
    manager->AddCallback(
        first, "Evt",
        [&, first](VORCallbackEvent, void*, VORNotification*, VORSubscriberData, VORCallback) {
          switch (c.action) {
          case RemoveLast:
            manager->RemoveCallbacks(&last, "Evt");
            break;
          case DeleteItself:
            delete first;
            break;
          case UnloadDocument:
            bracket->Unload();
            break;
          case SubscribeAnother:
            manager->AddCallback(&late, "Evt",
                                 [&](VORCallbackEvent, void*, VORNotification*, VORSubscriberData,
                                     VORCallback) { ++lateCalls; });
            break;
          }
        });
    manager->AddCallback(&second, "Evt", readSender);
    manager->AddCallback(
        &last, "Evt",
        [&](VORCallbackEvent e, void* p, VORNotification* n, VORSubscriberData d, VORCallback id) {
          ++lastCalls;
          readSender(e, p, n, d, id);
        });
    EXPECT_EQ(manager->DispatchCallbacks("Evt", nullptr, bracket), c.called) << c.what;
    EXPECT_EQ(lastCalls, c.lastCalled ? 1 : 0) << c.what;
    EXPECT_EQ(lateCalls, 0) << c.what;
    for (const std::string& type : types)
      EXPECT_EQ(type, "VORPart") << c.what;
    if (c.action == UnloadDocument) {
      EXPECT_EQ(VORCountCallbacks(&second), 0) << "the document's subscriptions went with it";
    } else {
      EXPECT_EQ(manager->DispatchCallbacks("Evt", nullptr, bracket),
                c.action == SubscribeAnother ? 4 : c.called - (c.action == DeleteItself))
          << c.what;
      if (c.action == SubscribeAnother) {
        EXPECT_EQ(lateCalls, 1);
      }
      if (c.action != DeleteItself) delete first;
    }
    if (c.action == UnloadDocument) delete first;
  }
}

// A manager of one's own, not counted by anyone: dispatching through it
// leaves it to its maker.
TEST_F(CallbackManagerTest, AManagerOnTheStackSurvivesItsDispatch) {
  VORCallbackManager manager;
  VOREventSubscriber subscriber;
  int calls = 0;
  manager.AddCallback(
      &subscriber, "Evt",
      [&](VORCallbackEvent, void*, VORNotification*, VORSubscriberData, VORCallback) { ++calls; });
  EXPECT_EQ(manager.DispatchCallbacks("Evt", nullptr, nullptr), 1);
  EXPECT_EQ(manager.DispatchCallbacks("Evt", nullptr, nullptr), 1);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(manager.CountCallbacks("Evt"), 1);
}

} // namespace
