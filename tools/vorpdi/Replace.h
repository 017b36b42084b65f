#pragma once

#include "Options.h"

// vorpdi replace: a PDM file operation carried out on a workspace from a plan
// file, or analysed with --dry-run.
int RunReplace(const Options& options);
