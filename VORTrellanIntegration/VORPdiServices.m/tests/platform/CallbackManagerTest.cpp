// The document's default callback manager: real subscribers, dispatch with the
// document as sender, and subscriptions that end with the subscriber or the
// document.
#include "VORCallbackManager.h"
#include "VORDocumentNotification.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <string>
#include <vector>

namespace {

// A subscriber that logs its callbacks for the tests to read back. The callback captures this, so
// a Recorder has to stay at its address while subscribed: a copy would not receive the calls, they
// would still go to the original.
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
          // A dynamic_cast of a null pointer gives null, so a dispatch without a notification is
          // still logged, with fed left null.
          auto* first = dynamic_cast<VORFirstModificationNotification*>(notification);
          calls.push_back({e, publisher, first ? first->GetDocument() : nullptr, d});
        },
        data);
  }
};

class CallbackManagerTest : public VORTest {};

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

  // Just the address matters: it comes back as the subscriber data of the call and later selects
  // the subscription to remove.
  int tag = 0;
  Recorder first, second;
  ASSERT_NE(first.Subscribe(manager, "Evt", &tag), 0);
  ASSERT_NE(second.Subscribe(manager, "Evt", nullptr), 0);
  ASSERT_NE(second.Subscribe(manager, "Other", nullptr), 0);
  Recorder onFrame;
  onFrame.Subscribe(GetDefaultCallbackManager(frame), "Evt", nullptr);

  VORVar<VORFirstModificationNotification> notification(new VORFirstModificationNotification);
  notification->FeedDocument(bracket);
  // Two of the four subscriptions match: first and second on "Evt". The one on "Other" and the one
  // held by the frame's manager do not count.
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
    // The two are second and shortLived, as the subscription of first was removed just above.
    EXPECT_EQ(manager->CountCallbacks("Evt"), 2);
  }
  // Nothing was unsubscribed by hand here: leaving the block destroyed shortLived, which leaves
  // second alone.
  EXPECT_EQ(manager->CountCallbacks("Evt"), 1);
  EXPECT_EQ(manager->DispatchCallbacks("Evt", nullptr, bracket), 1);
  // Still the one call of the first dispatch, so the removal held for the second one.
  EXPECT_EQ(first.calls.size(), 1u);
}

TEST_F(CallbackManagerTest, AnUnloadedDocumentOrAnotherObjectHasNoManager) {
  VORWorkspace ws(Workspace());
  ws.Part("bracket");
  VORDocument* bracket = ws.Open("bracket.vorpart");
  ASSERT_TRUE(bracket);
  // Keeps the document object alive across Unload, so that the manager lookup below is asked of an
  // unloaded document and not of a dangling pointer.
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

} // namespace
