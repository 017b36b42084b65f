/*
 * Runs the four upkeep commands of a vault, all on the same path: start a session without
 * documents, take the current vault, make one library call, then report the result as JSON or
 * text. Verify and gc share the problem record and its two printers, and export and import share
 * one body. A failed library call is reported through the session and ends the command before any
 * result is printed. Otherwise the exit code also depends on the session's Finish.
 */
#include "VaultMaintenance.h"

#include "Output.h"
#include "Pdm.h"
#include "Session.h"

#include "VORVaultMaintenance.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <map>

namespace {

using json = nlohmann::ordered_json;

// The session of a vault subcommand: the vault, no document. The session
// keeps the options it was started with: they live as long as it does.
struct VaultSession {
  // The options are copied so that the file list can be emptied: for export and import it holds
  // the archive's name, which must not be opened as a document.
  explicit VaultSession(const Options& options) : opening(options) { opening.files.clear(); }
  bool Start() { return StartPdmSession(session, opening); }
  // Must stay declared before session: members are destroyed in reverse order, so the options
  // outlive the session that keeps them.
  Options opening;
  ToolSession session;
};

// A stored file as the user reads it: its path inside the vault folder.
std::string InVault(const VORVault& vault, const std::string& path) {
  const std::string& folder = vault.Folder();
  // With the folder "/data/v", the path "/data/v/store/x" becomes "store/x". The test for the
  // slash keeps "/data/v2/x" whole although it begins with the same characters, and the size test,
  // made first, keeps that index inside the path. A path outside the folder is returned unchanged.
  if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
      path[folder.size()] == '/')
    return path.substr(folder.size() + 1);
  return path;
}

json ProblemJson(const VORVault& vault, const VORVaultProblem& problem) {
  // A braced list of pairs that each start with a string becomes a JSON object, and ordered_json
  // keeps the keys in this order.
  return {{"kind", problem.kind},
          {"file", InVault(vault, problem.path)},
          {"hash", problem.hash},
          {"row", problem.row},
          {"detail", problem.detail}};
}

void PrintProblem(const VORVault& vault, const std::string& action, const VORVaultProblem& p) {
  // The action fills 11 columns: "removed" has 7 characters and gets 4 spaces. "would remove" has
  // 12 and gets the single space that is the minimum, so its paths start one column further right.
  std::cout << "  " << action << std::string(action.size() < 11 ? 11 - action.size() : 1, ' ')
            << EscapeControl(InVault(vault, p.path));
  if (!p.row.empty()) std::cout << "  " << EscapeControl(p.row);
  if (!p.detail.empty()) std::cout << "  (" << EscapeControl(p.detail) << ")";
  std::cout << "\n";
}

// The caller passes both wordings, so a verb can change with the noun: 1 gives "1 row names" and 2
// gives "2 rows name". Zero takes the plural.
std::string Counted(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

int RunVaultVerify(const Options& options) {
  VaultSession run(options);
  if (!run.Start()) return kExitFailed;
  ToolSession& session = run.session;
  // Taken only after Start has succeeded, because the current vault is dereferenced without a
  // test.
  VORVault& vault = *VORVault::Current();
  VORVaultCheck check;
  std::string error;
  // A failure here means that the check itself could not be done. Damage that it finds is no
  // failure of the call: it arrives in check.problems and is handled after the output.
  HRESULT hr = VORVaultVerify(vault, check, error);
  if (FAILED(hr)) {
    session.Fail(error);
    return kExitFailed;
  }
  // Counts the problems of each kind for the text summary; being a map, it lists the kinds in
  // alphabetical order, whatever order the problems came in.
  std::map<std::string, int> kinds;
  for (const VORVaultProblem& problem : check.problems)
    ++kinds[problem.kind];
  if (options.format == OutputFormat::Json) {
    json out = JsonEnvelope();
    out["command"] = "vault verify";
    out["ok"] = check.problems.empty();
    out["rows"] = check.rows;
    out["stored"] = check.stored;
    out["problems"] = json::array();
    for (const VORVaultProblem& problem : check.problems)
      out["problems"].push_back(ProblemJson(vault, problem));
    WriteJson(std::cout, out);
  } else {
    for (const VORVaultProblem& problem : check.problems)
      PrintProblem(vault, problem.kind, problem);
    std::string summary = "vault verify: " + Counted(check.rows, "row names", "rows name") +
                          " stored files, " + Counted(check.stored, "stored file", "stored files") +
                          " in the store: ";
    if (check.problems.empty()) {
      summary += "all sound";
    } else {
      std::string list;
      for (const auto& [kind, count] : kinds)
        list += (list.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
      summary += list;
    }
    std::cout << summary << "\n";
  }
  // Damage fails the command only after the whole report is written, so a script gets both the
  // list and the exit code. The result of Finish is not needed, since the exit code is already
  // settled.
  if (!check.problems.empty()) {
    session.Fail(vault.Folder() + ": the vault is damaged (" +
                 Counted(static_cast<long long>(check.problems.size()), "problem", "problems") +
                 ")");
    session.Finish();
    return kExitFailed;
  }
  return session.Finish() ? kExitOk : kExitFailed;
}

int RunVaultGc(const Options& options) {
  VaultSession run(options);
  if (!run.Start()) return kExitFailed;
  ToolSession& session = run.session;
  VORVault& vault = *VORVault::Current();
  VORVaultCollection collection;
  std::string error;
  // The dry-run flag goes down into the library call, and the same list is reported in both modes;
  // only the wording differs.
  if (FAILED(VORVaultCollect(vault, options.dryRun, collection, error))) {
    session.Fail(error);
    return kExitFailed;
  }
  const long long count = static_cast<long long>(collection.removed.size());
  if (options.format == OutputFormat::Json) {
    json out = JsonEnvelope();
    out["command"] = "vault gc";
    out["dryRun"] = options.dryRun;
    // In a dry run this key holds the files that would be removed, so a reader has to look at
    // dryRun as well.
    out["removed"] = json::array();
    for (const VORVaultProblem& file : collection.removed)
      out["removed"].push_back(ProblemJson(vault, file));
    out["bytes"] = collection.bytes;
    WriteJson(std::cout, out);
  } else {
    for (const VORVaultProblem& file : collection.removed)
      PrintProblem(vault, options.dryRun ? "would remove" : "removed", file);
    if (count == 0)
      std::cout << "vault gc: nothing to remove\n";
    else
      std::cout << "vault gc: " << Counted(count, "stored file", "stored files")
                << (options.dryRun ? " would be removed" : " removed") << " (" << collection.bytes
                << " bytes)\n";
  }
  return session.Finish() ? kExitOk : kExitFailed;
}

namespace {

int ArchiveCommand(const Options& options, bool exporting) {
  VaultSession run(options);
  if (!run.Start()) return kExitFailed;
  ToolSession& session = run.session;
  VORVault& vault = *VORVault::Current();
  // Read from the caller's options, since VaultSession has emptied the list in its own copy. There
  // must be at least one entry; the rows for export and import ask for exactly one.
  const std::string& archive = options.files.front();
  VORVaultArchiveCount count;
  std::string error;
  // Both calls take the same arguments and fill the same counts, so the direction matters only
  // here and in the wording of the report.
  HRESULT hr = exporting ? VORVaultExport(vault, archive, count, error)
                         : VORVaultImportArchive(vault, archive, count, error);
  if (FAILED(hr)) {
    session.Fail(error);
    return kExitFailed;
  }
  if (options.format == OutputFormat::Json) {
    json out = JsonEnvelope();
    out["command"] = exporting ? "vault export" : "vault import";
    out["archive"] = archive;
    out["vault"] = vault.Folder();
    out["items"] = count.items;
    out["revisions"] = count.revisions;
    out["stored"] = count.stored;
    WriteJson(std::cout, out);
  } else {
    std::cout << (exporting ? "vault export: " : "vault import: ")
              << Counted(count.items, "item", "items") << ", "
              << Counted(count.revisions, "revision", "revisions") << ", "
              << Counted(count.stored, "stored file", "stored files")
              << (exporting ? " written to " : " read from ") << EscapeControl(archive) << "\n";
  }
  return session.Finish() ? kExitOk : kExitFailed;
}

} // namespace

int RunVaultExport(const Options& options) {
  return ArchiveCommand(options, true);
}

int RunVaultImport(const Options& options) {
  return ArchiveCommand(options, false);
}
