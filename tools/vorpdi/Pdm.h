// What the PDM commands (checkin, checkout, undo-checkout, revise,
// replace-rev) share: the vault they need, the engine's report of each
// operation, the progress bar.
#pragma once

#include "Options.h"
#include "Session.h"

#include "VORIDBItemInt.h"
#include "VORResult.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

class VORIProgressTaskUI;
struct VORVaultItem;

// An engine operation on an item; progress shows it on a terminal.
using PdmCall = std::function<HRESULT(VORIDBItemInt_var& item, VORIProgressTaskUI* progress)>;

// Starts the session; false (error on stderr) without a vault folder.
bool StartPdmSession(ToolSession& session, const Options& options);

// Runs one engine operation on the item of each file given, in order, and
// prints what the engine did; stops at the first failure, which it prints
// with its reason. Answers the exit code.
int RunPdmOperation(ToolSession& session, const Options& options, const PdmCall& call);
// The same on the files given.
int RunPdmOperation(ToolSession& session, const Options& options, const PdmCall& call,
                    const std::vector<std::string>& paths);

// A path as the user reads it: relative to the current folder when it lies below it.
std::string ShownPath(const std::string& path);

// A vault item's fields as every command's JSON names them: partNumber, uuid,
// fileType, state, stateName, checkedOutBy.
nlohmann::ordered_json VaultItemJson(const VORVaultItem& item);
