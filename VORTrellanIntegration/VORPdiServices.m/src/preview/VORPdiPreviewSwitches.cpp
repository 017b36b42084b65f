/*
 * Reads two environment values on first use and keeps them; the hook empties both at load and
 * unload, so the next call reads again and a reference from PrintersPath must not be held across
 * that.
 */
#include "VORPdiPreviewSwitches.h"

#include "VORPdiServicesLoad.h"
#include "VORSystemServices.h"

#include <optional>

namespace {

std::optional<bool> gCgmOld;
std::optional<VORUnicodeString> gPrintersPath;

void Reset() {
  gCgmOld.reset();
  gPrintersPath.reset();
}

VORPdiServicesHook hook(60, "preview switches", &Reset, &Reset);

} // namespace

bool VORPdiPreviewSwitches::CgmOld() {
  if (!gCgmOld) gCgmOld = VORGetEnv("BRASK_FENWICK_CGMOLD") != nullptr;
  return *gCgmOld;
}

const VORUnicodeString& VORPdiPreviewSwitches::PrintersPath() {
  if (!gPrintersPath) {
    VORUnicodeString value;
    VORGetEnv("VORPrintersPath", value);
    gPrintersPath = value;
  }
  return *gPrintersPath;
}
