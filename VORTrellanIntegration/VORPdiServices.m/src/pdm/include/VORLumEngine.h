// The PDM side's engine "LUMEngine" on a local vault (VORVault::Current()):
// check in, check out, undo check-out, release, new release, replace a
// revision. It answers VORIPdiEngineInt on engine objects of late type
// "LUMEngine" in place of the stand-in engine, from VORLumEngineLoad until
// VORLumEngineUnload.
//
// Every operation is one change of the vault index: the operation's items
// are checked against the authorisation table first, and a refusal or a
// failure at any step leaves the index as it was. What an operation did, file
// by file, and why it failed, are in its report.
#pragma once

#include "VORExport.h"
#include "VORResult.h"

#include <functional>
#include <string>
#include <vector>

struct VORLumEngineLine {
  std::string action; // "saved", "stored", "skipped", "preview", "checked out", ...
  std::string path;   // the workspace file
  std::string detail; // part number, revision, reason
};

struct VORLumEngineReport {
  std::string operation; // "check-in", ...
  std::vector<VORLumEngineLine> lines;
  std::string error; // why the operation failed, empty on success
};

// Registers the engine (after VORPdiServicesLoad) and removes it.
VOR_EXPORT HRESULT VORLumEngineLoad();
VOR_EXPORT void VORLumEngineUnload();

// The report of the engine's last operation.
VOR_EXPORT const VORLumEngineReport& VORLumEngineLastReport();

// Called with done and total steps while an operation runs (the tool draws a
// progress bar with it); null for none.
VOR_EXPORT void VORLumEngineSetProgress(std::function<void(int done, int total)> progress);

// The user the engine works for: VOR_USER, else USER, else "user".
VOR_EXPORT std::string VORLumEngineUser();
