#pragma once

#include "Options.h"

// vorpdi replace-rev ITEM REV: the loaded products that place ITEM's file
// point at revision REV of it afterwards, and are saved.
int RunReplaceRev(const Options& options);
