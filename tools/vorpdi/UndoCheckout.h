#pragma once

#include "Options.h"

// vorpdi undo-checkout: drops check-outs and puts the latest revisions back.
int RunUndoCheckout(const Options& options);
