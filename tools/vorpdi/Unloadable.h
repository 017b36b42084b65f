#pragma once

#include "Options.h"

#include <string>
#include <vector>

// vorpdi unloadable: single-document and bunch unloadability.
int RunUnloadable(const Options& options);

// The names of the bunch status bits that are set ("not unloadable",
// "locked", "modified", ...), in bit order.
std::vector<std::string> StatusNames(int status);
