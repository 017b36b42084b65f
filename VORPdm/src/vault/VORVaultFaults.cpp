/*
 * Counts the checkpoints a run passes, so that a chosen one can be made to fail or to kill the
 * process. The load hook reads both numbers from the environment, and Hit compares them with the
 * running count.
 */
#include "VORVaultFaults.h"

#include "VORLoadHooks.h"
#include "VORSystemServices.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

struct Faults {
  int armed = 0;
  int passed = 0;
  int kill = 0; // VOR_VAULT_KILL: the checkpoint at which the run dies
  std::string failed;
};

Faults& State() {
  static Faults faults;
  return faults;
}

void Load() {
  State() = Faults();
  if (const char* n = VORGetEnv("VOR_VAULT_FAULT"); n && *n) State().armed = std::atoi(n);
  if (const char* n = VORGetEnv("VOR_VAULT_KILL"); n && *n) State().kill = std::atoi(n);
}
void Unload() {
  State() = Faults();
}
VORPlatformHook hook(15, "vault faults", &Load, &Unload);

} // namespace

void VORVaultFaults::Arm(int n) {
  // The count and the failed step start anew; the kill checkpoint set at load is kept.
  const int kill = State().kill;
  State() = Faults();
  State().kill = kill;
  State().armed = n > 0 ? n : 0;
}

bool VORVaultFaults::Hit(const char* step) {
  Faults& faults = State();
  ++faults.passed;
  // A run killed there (kill -9): nothing of it runs on, nothing is cleaned up.
  if (faults.kill > 0 && faults.passed == faults.kill) ::kill(::getpid(), SIGKILL);
  // Armed at 3, the first two calls return false, the third true, the fourth false again.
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
