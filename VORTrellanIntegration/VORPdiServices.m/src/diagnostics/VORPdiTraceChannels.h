// Channels of the library that have no exported accessor ("VORPdj_DSM" for the
// disc-save manager, "FrmCtx"), and lookup of any channel by name.
#pragma once

#include "VORExport.h"

#include "VORTrace.h"

// The channel of that exact name, or null (unknown name, library not loaded).
VOR_EXPORT VORTrace* VORPdiGetTraceChannel(const char* name);
// "VORPdj_DSM", written by the disc-save manager.
VOR_EXPORT VORTrace* VORPdiGetTraceDSM();
