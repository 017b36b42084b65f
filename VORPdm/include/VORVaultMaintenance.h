// What a vault needs now and then: a check of the index against the stored
// files (verify), the removal of stored files no row names (collect), and the
// whole vault as one archive (export, import). docs/vault.md tells more.
//
// Each holds the vault for writing while it works (as a change does), so
// that no check-in is between storing a file and naming it meanwhile: what
// no committed row names then was left by a run that died.
#pragma once

#include "VORExport.h"
#include "VORResult.h"
#include "VORVault.h"

#include <string>
#include <vector>

// One thing wrong with a vault.
struct VORVaultProblem {
  std::string kind; // "missing", "damaged", "left over", "not a file"
  std::string hash; // the stored file's name (may be empty for "not a file")
  std::string path; // the stored file's path in the store
  std::string row;  // the row that names it: "piston revision 2", "piston revision 2 preview
                    // piston.vorpart.png"; empty for a file no row names
  std::string detail;
};

struct VORVaultCheck {
  long long rows = 0;   // rows that name a stored file (revisions, previews)
  long long stored = 0; // stored files found in the store
  std::vector<VORVaultProblem> problems;
};

// Every row names a stored file that exists and hashes right; every stored
// file is named by a row. S_OK when nothing is wrong, S_FALSE with the
// problems, E_FAIL (error) when the vault could not be read.
VOR_EXPORT HRESULT VORVaultVerify(VORVault& vault, VORVaultCheck& check, std::string& error);

struct VORVaultCollection {
  std::vector<VORVaultProblem> removed; // kind "left over": what was (or would be) removed
  long long bytes = 0;                  // their size on disc
};

// Removes the stored files that no row names (dryRun: only lists them). Files
// of the store that are not regular files are never touched.
VOR_EXPORT HRESULT VORVaultCollect(VORVault& vault, bool dryRun, VORVaultCollection& collection,
                                   std::string& error);

struct VORVaultArchiveCount {
  long long items = 0;
  long long revisions = 0;
  long long stored = 0; // stored files in the archive
};

// Writes the whole vault into one tar file: "index.json" (every row of the
// index) first, then each stored file as "store/ab/<hash>", its bytes as
// checked in. The archive is written beside its name and renamed when whole.
VOR_EXPORT HRESULT VORVaultExport(VORVault& vault, const std::string& archive,
                                  VORVaultArchiveCount& count, std::string& error);

// Reads an archive of VORVaultExport into a vault whose index holds no item
// yet, in one change: every stored file is checked against its name, every
// row must name a stored file of the archive; anything wrong leaves the vault
// as it was.
VOR_EXPORT HRESULT VORVaultImportArchive(VORVault& vault, const std::string& archive,
                                         VORVaultArchiveCount& count, std::string& error);
