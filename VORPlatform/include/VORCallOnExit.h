// The host's exit service: functions called once when the application exits.
// The event loop's exit (VORRunExitFunctions; the tools and tests call it)
// calls them by ascending order, and in registration order within one order.
// Platform unload forgets them without calling them.
#pragma once

#include "VORExport.h"
#include "VORResult.h"

using VORExitFunction = int (*)();

// E_INVALIDARG for a null function.
VOR_EXPORT HRESULT VORCallOnExit(VORExitFunction function, int order);
// Calls every registered function, then forgets them all. Functions
// registered while they run are called too.
VOR_EXPORT void VORRunExitFunctions();
// Number of functions waiting for the exit.
VOR_EXPORT int VORExitFunctionCount();
