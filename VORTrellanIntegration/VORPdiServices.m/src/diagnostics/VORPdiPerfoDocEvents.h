// Where the performance manager meets the session's document life events.
#pragma once

#include "VOREventSubscriber.h"

#include <string>

class VORBaseUnknown;
class VORPdiPerfoManager;

// The publisher of the session's document life events (the session, when it
// offers VORIDocLifeEvents) and the names of its document-initialisation and
// document-removal events. False while there is none.
bool VORPdiPerfoFindDocLifeEvents(const void*& publisher, std::string& initializeEvent,
                                  std::string& removeEvent);

// Subscribes the manager to both events with the given handlers, replacing an
// earlier subscription. Does nothing (and answers false) while the session
// offers no document life events.
bool VORPdiPerfoSubscribeDocLifeEvents(VORPdiPerfoManager* manager,
                                       VORCallbackFunction onInitialize,
                                       VORCallbackFunction onRemove);
// Removes what VORPdiPerfoSubscribeDocLifeEvents added.
void VORPdiPerfoUnsubscribeDocLifeEvents(VORPdiPerfoManager* manager);

// The document that a document notification names, or null.
VORBaseUnknown* VORPdiPerfoNotifiedDocument(VORNotification* notification);
