// The questions to a vault: vault list, show and log, where-used, diff, and
// the structure and bill of materials of a stored revision. Each is a thin
// layer over VORPdmQueries: it reads the options, asks, and writes text or
// JSON.
#pragma once

#include "Options.h"

// vault list, vault show ITEM, vault log: rows of the vault command's table.
int RunVaultList(const Options& options);
int RunVaultShow(const Options& options);
int RunVaultLog(const Options& options);
int RunWhereUsed(const Options& options);
int RunDiff(const Options& options);
// tree --vault DIR ITEM@REV: the structure of a stored revision.
int RunStoredTree(const Options& options);
// tree and bom of ITEM@REV: the session with the vault, and the item and
// revision named; answers the exit code (0: found; else the error is on
// stderr).
class ToolSession;
struct VORVaultItem;
struct VORVaultRevision;
// opening: the session's options (without the argument), which must live as
// long as the session.
int OpenStoredRevision(const Options& options, Options& opening, ToolSession& session,
                       VORVaultItem& item, VORVaultRevision& revision);
// True when a tree or bom argument names a stored revision rather than a file.
bool NamesStoredRevision(const Options& options);
