#include "VORSessionChanges.h"

namespace {
// Never reset: a count seen before an unload of the platform must not be
// seen again after it.
unsigned long long gSessionChanges = 1;
} // namespace

unsigned long long VORGetSessionChangeCount() {
  return gSessionChanges;
}

void VORNoteSessionChange() {
  ++gSessionChanges;
}
