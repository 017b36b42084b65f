// The object model's own state: late types and the dictionary are emptied at
// unload, after every other platform module has gone.
#include "VORDictionary.h"
#include "VORLoadHooks.h"

namespace {
void Load() {}
void Unload() {
  VORDictionary::Clear();
  VORLateTypes::Clear();
}
VORPlatformHook hook(0, "object model", &Load, &Unload);
} // namespace
