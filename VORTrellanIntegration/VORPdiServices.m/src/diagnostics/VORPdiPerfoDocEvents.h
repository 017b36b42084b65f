// Where the performance manager meets the session's document life events.
#pragma once

#include "VOREventSubscriber.h"

class VORBaseUnknown;
class VORPdiPerfoManager;

// Subscribes the manager to the document-initialisation and document-removal
// events of the session's VORIDocLifeEvents, with the given handlers. Does
// nothing (and answers false) while there is no session offering them.
bool VORPdiPerfoSubscribeDocLifeEvents(VORPdiPerfoManager* manager,
                                       VORCallbackFunction onInitialize,
                                       VORCallbackFunction onRemove);
// Removes what VORPdiPerfoSubscribeDocLifeEvents added.
void VORPdiPerfoUnsubscribeDocLifeEvents(VORPdiPerfoManager* manager);

// The document that a document notification names, or null.
VORBaseUnknown* VORPdiPerfoNotifiedDocument(VORNotification* notification);
