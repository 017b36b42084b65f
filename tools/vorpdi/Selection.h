// vorpdi items --select: what the PDM side's engines take as the current
// items when the user has selected those paths in an editor of the document.
#pragma once

#include "Options.h"

class ToolSession;

// Opens an editor on the session's document, selects options.select one
// after the other, and prints what GetCurrentItem, GetCurrentItems and
// GetCurrentDocsAsItems answer. Answers the exit code.
int RunItemsSelection(const Options& options, ToolSession& session);
