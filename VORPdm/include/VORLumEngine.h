// The PDM side's engine "LUMEngine" on a local vault (VORVault::Current()):
// check in, check out, undo check-out, release, new release, replace a
// revision. It answers VORIPdiEngineInt on engine objects of late type
// "LUMEngine" in place of the stand-in engine, from VORLumEngineLoad until
// VORLumEngineUnload.
//
// Every operation is one change of the vault index: the operation's items
// are checked against the authorisation table first, and a refusal or a
// failure at any step leaves the index as it was. Check-in saves documents
// with VORPdjDiscSaveManager and makes previews with VORPdiPreviewServices;
// the operations that change workspace files go through the session's
// unload/reload plan (VORPdiRunFileOperation). What an operation did, file by
// file, and why it failed, are in its report. docs/vault.md tells more.
#pragma once

#include "VORExport.h"
#include "VORResult.h"

#include <string>
#include <vector>

struct VORLumEngineLine {
  // "saved", "stored", "skipped", "preview", "preview kept", "no preview", "checked out",
  // "checked in", "unloaded", "copied", "re-routed", "revision", "released",
  // "kept" (a file of an older revision a check-out leaves as it is), "discarded"
  std::string action;
  std::string path;   // the workspace file
  std::string detail; // part number, revision, reason
};

struct VORLumEngineReport {
  std::string operation; // "check-in", ...
  std::vector<VORLumEngineLine> lines;
  std::string error; // why the operation failed, empty on success
  // The operation failed once its change of the vault had begun: the index
  // was rolled back, so its lines say what it did before it was undone, not
  // what the vault holds.
  bool rolledBack = false;
};

// Registers the engine (after VORPdiServicesLoad) and removes it.
VOR_EXPORT HRESULT VORLumEngineLoad();
VOR_EXPORT void VORLumEngineUnload();

// The report of the engine's last operation.
VOR_EXPORT const VORLumEngineReport& VORLumEngineLastReport();

// Empties the report (engine unload).
VOR_EXPORT void VORLumEngineResetReport();

// Whether a check-out may go over a workspace file whose bytes are not those
// of the revision the index says it holds: such a file carries work that is
// in no revision, so a check-out refuses it unless told to discard it (each
// such file then gets a line "discarded"). Off after load and unload.
VOR_EXPORT void VORLumEngineSetDiscardChanges(bool discard);
VOR_EXPORT bool VORLumEngineDiscardChanges();

// A check-in whose preview cannot be made stores its documents without it,
// says so in its report (a line "no preview") and keeps the reason with the
// revision; with previews required (false until set, and again after
// VORLumEngineUnload) it is refused instead, nothing checked in.
VOR_EXPORT void VORLumEngineSetRequirePreviews(bool required);
VOR_EXPORT bool VORLumEngineRequirePreviews();

// The user the engine works for: VOR_USER, else USER, else "user".
VOR_EXPORT std::string VORLumEngineUser();
