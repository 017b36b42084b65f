// vorpdi items: every item of one document and its answers.
#pragma once

#include "Options.h"

int RunItems(const Options& options);
