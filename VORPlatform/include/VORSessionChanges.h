// A count of the changes of the session and of what its documents answer:
// documents loaded, unloaded, renamed, modified, saved or re-routed, product
// instances moved or switched, links retargeted, environment values and
// settings changed, and every document event dispatched. Whoever keeps
// answers computed from the session across calls compares the count with the
// one it saw when it computed them.
#pragma once

#include "VORExport.h"

VOR_EXPORT unsigned long long VORGetSessionChangeCount();
// Counts one change (the library's own settings count too).
VOR_EXPORT void VORNoteSessionChange();
