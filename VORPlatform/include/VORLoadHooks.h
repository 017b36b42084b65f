// Load and unload hooks. Each module of the platform and of the library keeps
// process-wide state; it registers one hook so that the module's load function
// sets that state up and its unload function returns it to its load-time value.
// Hooks run by ascending order at load and in the reverse order at unload.
#pragma once

#include "VORExport.h"

#include "VORResult.h"

using VORHookFunction = void (*)();

// Ordered load and unload work of a library: run in order at load, in reverse
// at unload.
class VOR_EXPORT VORHookList {
public:
  void Add(int order, const char* name, VORHookFunction load, VORHookFunction unload);
  void RunLoad();
  void RunUnload();
  bool IsLoaded() const { return _loaded; }

private:
  struct Hook {
    int order;
    const char* name;
    VORHookFunction load;
    VORHookFunction unload;
  };
  Hook* _hooks = nullptr;
  int _count = 0;
  int _capacity = 0;
  bool _loaded = false;
};

// The platform's own hooks.
VOR_EXPORT VORHookList& VORPlatformHooks();

// Registers a platform hook from a module's source file:
//   static VORPlatformHook hook(20, "traces", &LoadTraces, &UnloadTraces);
struct VOR_EXPORT VORPlatformHook {
  VORPlatformHook(int order, const char* name, VORHookFunction load, VORHookFunction unload) {
    VORPlatformHooks().Add(order, name, load, unload);
  }
};

// Sets up the stand-in host: late types, environment, session-less state.
VOR_EXPORT HRESULT VORPlatformLoad();
// Closes the session and returns every platform global to its load-time value.
VOR_EXPORT void VORPlatformUnload();
