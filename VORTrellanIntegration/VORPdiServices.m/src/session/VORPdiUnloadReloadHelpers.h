// Private to the unload/reload manager: what its two halves share.
#pragma once

#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VORDocument;
class VORNotification;

// A line at level 4 on the channel of the unload/reload manager.
void VORPdiUnloadReloadTrace(const VORUnicodeString& text);
// Keeps a document alive while the manager's document lists name it.
void VORPdiUnloadReloadKeep(VORDocument* document);

// The report window's critical message with one list of lines.
void VORPdiShowCriticalMessage(VORListValVORUnicodeString& lines, const char* prefix);
// Empties the session's reporter. Its result; 0x80004005 without one.
HRESULT VORPdiResetSessionReporter();
// True when the document counts as dirty for the re-route: dirty status 3,
// or any modification when the roll-back switch of the re-route asks so.
bool VORPdiIsDirtyForReroute(VORDocument* document);

// Registers the notification class of an event name once per library load.
void VORPdiRegisterEventClass(const char* name);
// Dispatches an event through the document's default callback manager, the
// document as publisher. 0x80004005 when it has no manager.
HRESULT VORPdiDispatchDocumentEvent(VORDocument* document, const char* event,
                                    VORNotification* notification);
