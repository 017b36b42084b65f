#pragma once

#include "Options.h"

// vorpdi log ITEM: the revision history of an item of the vault.
int RunLog(const Options& options);
