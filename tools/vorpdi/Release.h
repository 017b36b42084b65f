#pragma once

#include "Options.h"

// vorpdi release: checked-in items become released (PDM state 3).
int RunRelease(const Options& options);
