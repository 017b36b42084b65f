// A callback manager: the object through which the host publishes the events
// of one document (or other object) to whoever subscribed to them. Every
// document has a default one, made on first use and gone with the document.
// Its callbacks are called with the sender that the dispatcher names (the
// document, for the document's own events) as their publisher argument.
#pragma once

#include "VORBaseUnknown.h"
#include "VOREventSubscriber.h"
#include "VORExport.h"

class VORNotification;

// Publishes the events of one object to its subscribers.
class VOR_EXPORT VORCallbackManager : public VORBaseUnknown {
public:
  VORCallbackManager() = default;
  VORCallbackManager(const VORCallbackManager&) = delete;
  VORCallbackManager& operator=(const VORCallbackManager&) = delete;
  ~VORCallbackManager() override;

  const char* IsA() const override { return "VORCallbackManager"; }

  // Subscribes: when this manager dispatches event, function is called with
  // data. Answers the subscription, or 0 when an argument is null or empty.
  VORCallback AddCallback(VOREventSubscriber* subscriber, VORCallbackEvent event,
                          VORCallbackFunction function, VORSubscriberData data = nullptr);
  // Removes the subscriber's callbacks of event (every event when null) with
  // that client data. Answers how many were removed.
  int RemoveCallbacks(VOREventSubscriber* subscriber, VORCallbackEvent event,
                      VORSubscriberData data = nullptr);
  // Calls, in subscription order, every callback of event with the
  // notification and sender as publisher (this manager when sender is null);
  // the publisher is the whole object (for a document, its VORDocument*).
  // Answers how many were called.
  int DispatchCallbacks(VORCallbackEvent event, VORNotification* notification,
                        VORBaseUnknown* sender);
  // Number of live subscriptions to event (every event when null).
  int CountCallbacks(VORCallbackEvent event = nullptr) const;
};

using VORCallbackManager_var = VORVar<VORCallbackManager>;

// The default callback manager of an object: the document's own for a
// document (or an extension of one), made on first use; null for a null
// object, for a document that reports IsNull, or for any other object. No
// reference is added.
VOR_EXPORT VORCallbackManager* GetDefaultCallbackManager(VORBaseUnknown* object);
