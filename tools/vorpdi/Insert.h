// vorpdi insert: new components of a product, as the Insert Component
// command makes them.
#pragma once

#include "Options.h"

int RunInsert(const Options& options);
