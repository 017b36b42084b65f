// The session's document life events reach the performance manager here.
#include "diagnostics/VORPdiPerfoDocEvents.h"

#include "VORPdiPerfoManager.h"

bool VORPdiPerfoSubscribeDocLifeEvents(VORPdiPerfoManager*, VORCallbackFunction,
                                       VORCallbackFunction) {
  // The stand-in session does not offer VORIDocLifeEvents yet: there is
  // nothing to subscribe to. Once it does: take VORPdiGetSession(), query it
  // for VORIDocLifeEvents, and subscribe the manager on the session with
  // VORAddCallbackFunction for the interface's initialisation and removal
  // event names.
  return false;
}

void VORPdiPerfoUnsubscribeDocLifeEvents(VORPdiPerfoManager* manager) {
  // Whatever the manager subscribed to, on any publisher.
  (void)manager;
}

VORBaseUnknown* VORPdiPerfoNotifiedDocument(VORNotification*) {
  // No document notification exists in the stand-in host yet.
  return nullptr;
}
