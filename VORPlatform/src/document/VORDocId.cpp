#include "VORDocId.h"

#include "VORDictionary.h"
#include "VORLoadHooks.h"

namespace {
void Load() {
  VORLateTypes::Declare("VORDocId", nullptr);
}
VORPlatformHook hook(10, "document identifiers", &Load, nullptr);
} // namespace
