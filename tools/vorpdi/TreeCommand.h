// vorpdi tree: the PDM structure of document files.
#pragma once

#include "Options.h"

int RunTree(const Options& options);
