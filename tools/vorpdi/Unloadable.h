#pragma once

#include "Options.h"

// vorpdi unloadable: single-document and bunch unloadability.
int RunUnloadable(const Options& options);
