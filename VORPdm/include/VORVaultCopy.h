// A whole vault copied into another, empty one: between a folder and a server
// in either direction, or between two of a kind. docs/team-vault.md.
#pragma once

#include "VORExport.h"
#include "VORResult.h"
#include "VORVault.h"

#include <string>

struct VORVaultCopyReport {
  long long items = 0;
  long long revisions = 0;
  long long previews = 0;
  long long workspaceFiles = 0;
  long long links = 0;      // pointers of stored revisions
  long long operations = 0; // entries of the log
  long long storedFiles = 0; // distinct contents copied
  long long bytes = 0;       // their sizes, added up
};

// Copies every item, revision, preview, pointer of a revision, operation of
// the log, workspace file and setting of from
// into to, in one change of to, each stored file read back from to and
// checked against its hash before the change commits. to must hold no item;
// on any failure it is left as it was. The items keep their part numbers,
// UUIDs, states and holders; their numbers in to may differ.
VOR_EXPORT HRESULT VORVaultCopy(VORVault& from, VORVault& to, VORVaultCopyReport& report,
                                std::string& error);
