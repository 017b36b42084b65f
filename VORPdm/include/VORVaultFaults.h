// Fault injection for the vault: every step that changes the vault (a stored
// file written, a row written, the commit, a file copied into the workspace)
// first passes a checkpoint; an armed checkpoint makes that step fail as a
// full disc or a dying run would. Tests arm the n-th checkpoint and check that
// the vault is as it was before the operation. The variable VOR_VAULT_FAULT=N
// arms the N-th checkpoint of a run of the tool; VOR_VAULT_KILL=N kills the
// run (SIGKILL) at its N-th checkpoint, as a crash or kill -9 would.
#pragma once

#include "VORExport.h"

#include <string>

class VOR_EXPORT VORVaultFaults {
public:
  // Makes the n-th checkpoint from now fail (n >= 1); 0 disarms.
  static void Arm(int n);
  static void Disarm() { Arm(0); }
  // Passes a checkpoint: true when this one must fail. The step's name is kept.
  static bool Hit(const char* step);
  // Checkpoints passed since the last Arm.
  static int Passed();
  // The step that failed last, or empty.
  static const std::string& FailedStep();
};
