/*
 * Runs the load hooks and the unload hooks of one shared list.
 */
#include "VORPdiServicesLoad.h"

VORHookList& VORPdiServicesHooks() {
  // Built on the first call, so code that runs during static initialisation can already reach it.
  static VORHookList hooks;
  return hooks;
}

HRESULT VORPdiServicesLoad() {
  VORPdiServicesHooks().RunLoad();
  return S_OK;
}

void VORPdiServicesUnload() {
  VORPdiServicesHooks().RunUnload();
}
