// The session's document life events reach the performance manager here.
#include "diagnostics/VORPdiPerfoDocEvents.h"

#include "VORDocumentNotification.h"
#include "VOREDBItemIntAdapter.h"
#include "VORPdiPerfoManager.h"
#include "VORSession.h"

namespace {

// What the manager is subscribed to; empty between subscriptions (and so at
// load and after unload, since the manager's destructor unsubscribes).
struct Subscription {
  const void* publisher = nullptr;
  std::string initializeEvent;
  std::string removeEvent;
};

Subscription& Current() {
  static Subscription current;
  return current;
}

} // namespace

bool VORPdiPerfoFindDocLifeEvents(const void*& publisher, std::string& initializeEvent,
                                  std::string& removeEvent) {
  VORSession* session = VORPdiGetSession();
  if (!session) return false;
  VORIDocLifeEvents_var events(session);
  if (!events) return false;
  publisher = session; // the session publishes its own document events
  initializeEvent = events->GetInitializeEventName();
  removeEvent = events->GetRemoveEventName();
  return true;
}

bool VORPdiPerfoSubscribeDocLifeEvents(VORPdiPerfoManager* manager,
                                       VORCallbackFunction onInitialize,
                                       VORCallbackFunction onRemove) {
  if (!manager) return false;
  // A second Start must not count every event twice.
  VORPdiPerfoUnsubscribeDocLifeEvents(manager);
  Subscription found;
  if (!VORPdiPerfoFindDocLifeEvents(found.publisher, found.initializeEvent, found.removeEvent) ||
      !found.publisher)
    return false;
  VORAddCallbackFunction(manager, found.publisher, found.initializeEvent.c_str(),
                         std::move(onInitialize), nullptr);
  VORAddCallbackFunction(manager, found.publisher, found.removeEvent.c_str(), std::move(onRemove),
                         nullptr);
  Current() = std::move(found);
  return true;
}

void VORPdiPerfoUnsubscribeDocLifeEvents(VORPdiPerfoManager* manager) {
  Subscription& current = Current();
  if (!manager || !current.publisher) return;
  RemoveCallbacksOn(manager, current.publisher, current.initializeEvent.c_str(), nullptr);
  RemoveCallbacksOn(manager, current.publisher, current.removeEvent.c_str(), nullptr);
  current = Subscription();
}

VORBaseUnknown* VORPdiPerfoNotifiedDocument(VORNotification* notification) {
  auto* document = dynamic_cast<VORDocumentNotification*>(notification);
  return document ? static_cast<VORBaseUnknown*>(document->GiveDocument()) : nullptr;
}
