/*
 * Copies one vault into another and upgrades the tables of a server vault. Both commands start a
 * session without vault or documents and open the vaults they need themselves, since copy needs
 * two at once and upgrade must reach a server by its own call. Missing or conflicting options are
 * refused before that session starts. Later failures go through the session and end the command
 * with kExitFailed.
 */
#include "VaultServer.h"

#include "Output.h"
#include "Session.h"

#include "VORPgVault.h"
#include "VORVault.h"
#include "VORVaultCopy.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

namespace {

// A vault named on the command line: a folder (made when create) or a
// server's address.
bool OpenGiven(const std::string& location, bool create, std::unique_ptr<VORVault>& vault,
               std::string& error) {
  // With an error code, is_directory answers false for a path it cannot examine instead of
  // throwing. Server addresses skip this test, and so does a folder that may be created.
  std::error_code ec;
  if (!VORIsServerVaultAddress(location) && !create &&
      !std::filesystem::is_directory(location, ec)) {
    error = location + ": no such vault folder";
    return false;
  }
  std::string message;
  if (FAILED(VORVault::Open(location, vault, error, &message, 30000, create))) return false;
  // Goes to the error stream, so that JSON on standard output stays parseable.
  if (!message.empty()) std::cerr << "vorpdi: " << message << "\n";
  return true;
}

// The platform and library, without vault or documents.
bool StartBare(const Options& options, ToolSession& session, Options& opening) {
  // The caller owns this copy and has to keep it alive as long as the session, which is why both
  // commands declare opening before session.
  opening = options;
  opening.files.clear();
  opening.vault.clear();
  return session.Start(opening);
}

} // namespace

int RunVaultCopy(const Options& options) {
  if (options.from.empty() || options.to.empty()) {
    std::cerr << "vorpdi: vault copy: --from VAULT and --to VAULT are required\n";
    return kExitUsage;
  }
  // Refused rather than ignored, so that nobody takes --vault for one of the two sides.
  if (!options.vault.empty()) {
    std::cerr << "vorpdi: vault copy: names its vaults with --from and --to, not --vault\n";
    return kExitUsage;
  }
  Options opening;
  ToolSession session;
  if (!StartBare(options, session, opening)) return kExitFailed;
  std::unique_ptr<VORVault> from, to;
  std::string error;
  // The source is opened first and must exist. The target may be created, so this order keeps a
  // mistyped --from from leaving a new, empty vault behind.
  if (!OpenGiven(options.from, false, from, error)) {
    session.Fail("--from: " + error);
    return kExitFailed;
  }
  if (!OpenGiven(options.to, true, to, error)) {
    session.Fail("--to: " + error);
    return kExitFailed;
  }
  VORVaultCopyReport report;
  if (FAILED(VORVaultCopy(*from, *to, report, error))) {
    session.Fail(error);
    return kExitFailed;
  }
  if (options.format == OutputFormat::Json) {
    nlohmann::ordered_json out = JsonEnvelope();
    out["command"] = "vault copy";
    out["from"] = from->Folder();
    out["to"] = to->Folder();
    out["items"] = report.items;
    out["revisions"] = report.revisions;
    out["previews"] = report.previews;
    out["workspaceFiles"] = report.workspaceFiles;
    out["links"] = report.links;
    out["operations"] = report.operations;
    out["storedFiles"] = report.storedFiles;
    out["bytes"] = report.bytes;
    WriteJson(std::cout, out);
  } else {
    std::cout << "vault copy: " << EscapeControl(from->Folder()) << " -> "
              << EscapeControl(to->Folder()) << ": " << report.items << " items, "
              << report.revisions << " revisions, " << report.previews << " previews, "
              << report.workspaceFiles << " workspace files, " << report.links << " links, "
              << report.operations << " operations, " << report.storedFiles
              << " stored files (" << report.bytes << " bytes), each read back and checked\n";
  }
  return kExitOk;
}

int RunVaultUpgrade(const Options& options) {
  if (options.vault.empty()) {
    std::cerr << "vorpdi: vault upgrade: --vault VAULT is required\n";
    return kExitUsage;
  }
  Options opening;
  ToolSession session;
  if (!StartBare(options, session, opening)) return kExitFailed;
  std::string message, error;
  // A server is upgraded by its address, without going through OpenGiven first. The vault is read
  // from options, since StartBare has cleared it in opening.
  if (VORIsServerVaultAddress(options.vault)) {
    if (FAILED(VORUpgradePgVault(options.vault, message, error))) {
      session.Fail(error);
      return kExitFailed;
    }
    std::cout << "vault upgrade: " << message << "\n";
    return kExitOk;
  }
  std::unique_ptr<VORVault> vault;
  // Opened without create, so a wrong path is an error and does not become a new vault.
  if (!OpenGiven(options.vault, false, vault, error)) {
    session.Fail(error);
    return kExitFailed;
  }
  std::string schema;
  // Asked after the opening, which is what brings a folder's index up to date; this command itself
  // only reports the schema.
  vault->Index().GetMeta("schema", schema);
  std::cout << "vault upgrade: " << EscapeControl(vault->Folder()) << ": the vault is of schema "
            << schema << " already; nothing was changed\n";
  return kExitOk;
}
