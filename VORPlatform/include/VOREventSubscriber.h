// The host's callbacks. A subscriber (an object deriving from
// VOREventSubscriber) asks to be called back when a publisher (any object)
// dispatches an event of a given name; the publisher dispatches with
// VORDispatchCallbacks. A subscriber's callbacks are removed when it dies.
#pragma once

#include "VORExport.h"

#include <functional>

// A notification passed to callbacks.
class VORNotification; // the host's notification base (VORNotification.h)

using VORCallbackEvent = const char*;
using VORSubscriberData = void*;
// Identifies one subscription; 0 is never a valid one.
using VORCallback = int;

// A subscriber of the host's callbacks (events published by documents and others).
class VOR_EXPORT VOREventSubscriber {
public:
  VOREventSubscriber() = default;
  // Subscriptions belong to the subscriber, not to its copies.
  VOREventSubscriber(const VOREventSubscriber&) {}
  VOREventSubscriber& operator=(const VOREventSubscriber&) { return *this; }
  // Removes every callback of this subscriber.
  virtual ~VOREventSubscriber();
};

// The handler form: (event name, publisher, notification, client data, callback).
using VORCallbackFunction =
    std::function<void(VORCallbackEvent, void*, VORNotification*, VORSubscriberData, VORCallback)>;

// Subscribes: when publisher dispatches event, function is called with data.
// Answers the subscription, or 0 when an argument is null or empty.
VOR_EXPORT VORCallback VORAddCallbackFunction(VOREventSubscriber* subscriber, const void* publisher,
                                              VORCallbackEvent event, VORCallbackFunction function,
                                              VORSubscriberData data);

// Subscribes a member function of the subscriber:
//   AddCallback(this, session, "Created", &MyClass::OnCreated, nullptr);
template <class S>
VORCallback AddCallback(S* subscriber, const void* publisher, VORCallbackEvent event,
                        void (S::*method)(VORCallbackEvent, void*, VORNotification*,
                                          VORSubscriberData, VORCallback),
                        VORSubscriberData data) {
  if (!subscriber || !method) return 0;
  return VORAddCallbackFunction(
      subscriber, publisher, event,
      [subscriber, method](VORCallbackEvent e, void* p, VORNotification* n, VORSubscriberData d,
                           VORCallback c) { (subscriber->*method)(e, p, n, d, c); },
      data);
}

// Removes the subscriber's callbacks on publisher for event (every event when
// event is null) whose client data is data. Answers how many were removed.
VOR_EXPORT int RemoveCallbacksOn(VOREventSubscriber* subscriber, const void* publisher,
                                 VORCallbackEvent event, VORSubscriberData data);
// Removes one subscription.
VOR_EXPORT void RemoveSubscriberCallbacks(VORCallback callback);

// Calls, in subscription order, every callback registered on publisher for
// event. Callbacks may add or remove subscriptions while they run; one removed
// before its turn is not called. Answers how many were called.
VOR_EXPORT int VORDispatchCallbacks(const void* publisher, VORCallbackEvent event,
                                    VORNotification* notification);
// The same, with the callbacks told sender as their publisher (a manager that
// dispatches on behalf of the object it serves).
VOR_EXPORT int VORDispatchCallbacksAs(const void* publisher, void* sender, VORCallbackEvent event,
                                      VORNotification* notification);
// Number of live subscriptions on a publisher for event (every event when null).
VOR_EXPORT int VORCountCallbacksOn(const void* publisher, VORCallbackEvent event);
// Forgets every subscription on a publisher that is going away.
VOR_EXPORT void VORRemoveCallbacksOfPublisher(const void* publisher);
// Number of live subscriptions of a subscriber (all publishers).
VOR_EXPORT int VORCountCallbacks(const VOREventSubscriber* subscriber);
