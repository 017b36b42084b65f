// The jobs of vorpdi.
#pragma once

#include "Options.h"

// Runs options.command; answers the exit code. Errors go to stderr.
int RunCommand(const Options& options);
