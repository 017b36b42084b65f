// vorpdi vault copy and vorpdi vault upgrade: a whole vault moved between a
// folder and a server, and a server vault's tables brought up to date.
#pragma once

#include "Options.h"

int RunVaultCopy(const Options& options);
int RunVaultUpgrade(const Options& options);
