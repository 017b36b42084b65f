#pragma once

#include "Options.h"

// vorpdi checkin: a new revision of each file and of what it points at.
int RunCheckin(const Options& options);
