#include "VORVaultFaults.h"

#include "VORLoadHooks.h"
#include "VORSystemServices.h"

#include <cstdlib>

namespace {

struct Faults {
  int armed = 0;
  int passed = 0;
  std::string failed;
};

Faults& State() {
  static Faults faults;
  return faults;
}

void Load() {
  State() = Faults();
  if (const char* n = VORGetEnv("VOR_VAULT_FAULT"); n && *n) State().armed = std::atoi(n);
}
void Unload() {
  State() = Faults();
}
VORPlatformHook hook(15, "vault faults", &Load, &Unload);

} // namespace

void VORVaultFaults::Arm(int n) {
  State() = Faults();
  State().armed = n > 0 ? n : 0;
}

bool VORVaultFaults::Hit(const char* step) {
  Faults& faults = State();
  ++faults.passed;
  if (faults.armed == 0 || faults.passed != faults.armed) return false;
  faults.failed = step ? step : "";
  return true;
}

int VORVaultFaults::Passed() {
  return State().passed;
}

const std::string& VORVaultFaults::FailedStep() {
  return State().failed;
}
