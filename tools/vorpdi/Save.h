#pragma once

#include "Options.h"

// vorpdi save: saves documents in the order of their links, or shows that
// order (--dry-run).
int RunSave(const Options& options);
