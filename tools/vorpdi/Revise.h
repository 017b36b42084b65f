#pragma once

#include "Options.h"

// vorpdi revise: opens a new revision of released items.
int RunRevise(const Options& options);
