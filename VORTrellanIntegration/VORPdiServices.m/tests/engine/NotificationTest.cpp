// The display-name notification: its class identification, its registration
// and a dispatch that carries it to a subscriber.
#include "VORDictionary.h"
#include "VOREventSubscriber.h"
#include "VORPdiDisplayNameChangedNotification.h"
#include "VORPdiEngineInt.h"
#include "VORTestFixture.h"

#include <cstring>

namespace {

// Nothing is added to the base fixture; the name groups the tests below.
class NotificationTest : public VORTest {};

TEST_F(NotificationTest, ClassIdentificationNamesTheClassAndItsBases) {
  VORPdiDisplayNameChangedNotification notification;
  EXPECT_STREQ(VORPdiDisplayNameChangedNotification::ClassName(),
               "VORPdiDisplayNameChangedNotification");
  EXPECT_STREQ(VORPdiDisplayNameChangedNotification::ClassId(),
               "VORPdiDisplayNameChangedNotification");
  EXPECT_STREQ(notification.IsA(), "VORPdiDisplayNameChangedNotification");
  // Both sides are pointers, so this asks for the one meta object of the class, not for an equal
  // one.
  EXPECT_EQ(notification.GetMetaObject(), VORPdiDisplayNameChangedNotification::MetaObject());
  const VORMetaObject* base = notification.GetMetaObject()->Base();
  ASSERT_NE(base, nullptr);
  EXPECT_STREQ(base->ClassName(), "VORNameModificationNotification");
  // The last kind in the list is not the direct base, so the answer has to climb more than one
  // level, from the instance as well as from the meta object.
  for (const char* kind : {"VORPdiDisplayNameChangedNotification",
                           "VORNameModificationNotification", "VORNotification"}) {
    EXPECT_TRUE(notification.IsAKindOf(kind)) << kind;
    EXPECT_TRUE(notification.GetMetaObject()->IsAKindOf(kind)) << kind;
  }
  EXPECT_FALSE(notification.IsAKindOf("VORDocument"));

  // Seen through its base, it is still the derived class.
  VORNotification& asBase = notification;
  EXPECT_STREQ(asBase.IsA(), "VORPdiDisplayNameChangedNotification");
}

TEST_F(NotificationTest, TheLibraryRegistersTheClassWhileLoaded) {
  const char* name = "VORPdiDisplayNameChangedNotification";
  EXPECT_EQ(VORNotificationClasses::Find(name), VORPdiDisplayNameChangedNotification::MetaObject());
  EXPECT_STREQ(VORNotificationClasses::FrameworkOf(name), "VORTrellanIntegration");
  // Unloading takes away the entry this library made, while the entry of the base class stays. The
  // load below has to register the class again, and a failed load ends the test there.
  VORPdiServicesUnload();
  EXPECT_EQ(VORNotificationClasses::Find(name), nullptr);
  EXPECT_NE(VORNotificationClasses::Find("VORNameModificationNotification"), nullptr);
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  EXPECT_NE(VORNotificationClasses::Find(name), nullptr);
}

TEST_F(NotificationTest, CopiesCarryTheBaseStateAndADispatchDeliversIt) {
  // The handle keeps the item alive for the whole test; the notifications and the subscription
  // below refer to it by raw pointer.
  VORBaseUnknown_var item(new VORObject("Item"));
  VORPdiDisplayNameChangedNotification original;
  original.SetObject(item.get());
  original.SetNames("Old", "New");

  VORPdiDisplayNameChangedNotification copy(original);
  VORPdiDisplayNameChangedNotification assigned;
  assigned = original;
  VORPdiDisplayNameChangedNotification moved(VORPdiDisplayNameChangedNotification{original});
  for (const auto* n : {&copy, &assigned, &moved}) {
    EXPECT_EQ(n->GetObject(), item.get());
    EXPECT_EQ(n->GetOldName(), "Old");
    EXPECT_EQ(n->GetNewName(), "New");
    // These notifications live on the stack and no handle has taken them, so their count stays at
    // 0.
    EXPECT_EQ(n->RefCount(), 0u); // a copy is a new object
  }

  struct Listener : VOREventSubscriber {
    VORNotification* received = nullptr;
  } listener;
  // The item and the event name form the address of the subscription: the dispatch below passes
  // the same two. The lambda captures by reference, so listener has to outlive the dispatch.
  VORAddCallbackFunction(
      &listener, item.get(), "DisplayNameChanged",
      [&](VORCallbackEvent, void*, VORNotification* n, VORSubscriberData, VORCallback) {
        listener.received = n;
      },
      nullptr);
  // One subscription matches, hence the result 1.
  EXPECT_EQ(VORDispatchCallbacks(item.get(), "DisplayNameChanged", &copy), 1);
  // Comparing addresses shows that the subscriber gets the dispatched object itself and not a
  // copy. It is an ASSERT because the lines below dereference the pointer.
  ASSERT_EQ(listener.received, &copy);
  auto* received = static_cast<VORNameModificationNotification*>(listener.received);
  EXPECT_TRUE(received->IsAKindOf("VORNameModificationNotification"));
  EXPECT_EQ(received->GetNewName(), "New");
}

} // namespace
