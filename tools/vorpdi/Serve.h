// vorpdi serve: the vault in a browser (docs/serve.md).
#pragma once

#include "Options.h"

#include <string>

// Serves options.vault until SIGINT or SIGTERM; answers the exit code.
int RunServe(const Options& options);
// Its help text.
std::string ServeHelpText();
