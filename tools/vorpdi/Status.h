// vorpdi status: the session state of every document.
#pragma once

#include "Options.h"

int RunStatus(const Options& options);
