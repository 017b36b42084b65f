// Loading and unloading of the services library. The host calls the load
// function once it has loaded the library and the unload function before it
// drops it; unload returns every process-wide state of the library to its
// load-time value.
#pragma once

#include "VORExport.h"

#include "VORLoadHooks.h"
#include "VORResult.h"

VOR_EXPORT HRESULT VORPdiServicesLoad();
VOR_EXPORT void VORPdiServicesUnload();

// The library's modules register their load and unload work here, by order:
// 10 dictionary registrations, 20 trace channels, 30 identifier marks,
// 40 performance subscriber, 50 static lists of the session services, 60 and
// above everything else. Unload runs in the reverse order.
VOR_EXPORT VORHookList& VORPdiServicesHooks();

// Registers a load and unload step of the library at static initialisation.
struct VOR_EXPORT VORPdiServicesHook {
  VORPdiServicesHook(int order, const char* name, VORHookFunction load, VORHookFunction unload) {
    VORPdiServicesHooks().Add(order, name, load, unload);
  }
};
