#pragma once

#include "Options.h"

// vorpdi checkout: marks items checked out; --propagate takes what they point at along.
int RunCheckout(const Options& options);
