#include "Session.h"

#include "Output.h"

#include "VORApplication.h"
#include "VORCallOnExit.h"
#include "VORDialogs.h"
#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VOREDBItemIntAdapter.h"
#include "VORFmuReporterDialogBox.h"
#include "VORLoadHooks.h"
#include "VORLumEngine.h"
#include "VORPdiClassBehaviors.h"
#include "VORPdiEngineManager.h"
#include "VORPdiItemResolution.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiServicesLoad.h"
#include "VORPdmVault.h"
#include "VORPgVault.h"
#include "VORReporter.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORVault.h"

#include <filesystem>
#include <iostream>
#include <set>

bool ResolveItem(const std::string& path, VORIDBItemInt_var& item, std::string& error) {
  if (FAILED(VORPdiDBItemFromFullPath(path, item, 1)) || !item) {
    error = path + ": no PDM item for this file";
    return false;
  }
  return true;
}

ToolSession::~ToolSession() {
  if (_measuring) VORPdiPerfoManager::Stop();
  if (!_loaded) return;
  // A command that stopped early still shows what was reported.
  BecomeIdle();
  // The application exits: its exit functions run before the library goes.
  VORRunExitFunctions();
  VORVault::SetCurrent(nullptr);
  VORLumEngineUnload();
  VORPdiServicesUnload();
  VORPlatformUnload();
}

bool ToolSession::Open(const Options& options, std::string& error) {
  _options = &options;
  if (!options.reffiles.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(options.reffiles, ec)) {
      error = options.reffiles + ": --reffiles: not a folder";
      return false;
    }
    std::filesystem::path table =
        std::filesystem::path(options.reffiles) / "trellan" / "ClassBehaviors.txt";
    if (!std::filesystem::is_regular_file(table, ec)) {
      error = options.reffiles + ": --reffiles: no trellan/ClassBehaviors.txt in this folder";
      return false;
    }
    // The folder is searched first; the bundled reference files (message
    // catalogs, ...) stay behind it.
    std::string folders = options.reffiles;
    VORListValVORUnicodeString defaults;
    if (SUCCEEDED(VORGetOfficialVariable("VORReffilesPath", defaults)))
      for (const VORUnicodeString& folder : defaults)
        folders += ":" + folder.str();
    VORSetEnv("VORReffilesPath", folders.c_str());
  }
  if (FAILED(VORPlatformLoad()) || FAILED(VORPdiServicesLoad())) {
    error = "the stand-in host could not be set up";
    return false;
  }
  _loaded = true;
  VORUnicodeString table, missing;
  if (FAILED(VORPdiFindClassBehaviorTable(table, missing))) {
    error = missing.str();
    return false;
  }

  // Batch mode: a session without application frame.
  VORSession::Create_Session("vorpdi");
  // A table of which no row can be read would leave every item without its
  // types; the session's report (shown as the tool ends) says where it stops.
  VORListValVORUnicodeString behaviors;
  VORPdiGetAllClassBehaviors(behaviors);
  if (behaviors.Size() == 0) {
    error = table.str() + ": the class behaviour table yields no row";
    return false;
  }

  if (!options.vault.empty() && !OpenVault(options, error)) return false;

  for (const std::string& file : options.files) {
    VORFileStatus status;
    if (FAILED(VORFileStat(file, &status))) {
      // A name that is there but leads nowhere says why.
      std::error_code ec;
      bool link = std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec));
      (void)std::filesystem::status(file, ec);
      error = file + (link && ec == std::errc::too_many_symbolic_link_levels
                          ? ": a loop of symbolic links, no file"
                      : link ? ": a symbolic link to no file"
                             : ": no such file");
      return false;
    }
    if (status.isDirectory) {
      error = file + ": is a folder, not a document file";
      return false;
    }
    VORUnicodeString realPath;
    VORGetRealPath(file, realPath);
    VORDocument* document = nullptr;
    if (FAILED(VORDocumentServices::Open(realPath, document)) || !document) {
      const VORUnicodeString& why = VORDocumentServices::GetLastError();
      error = why.IsEmpty() ? file + ": cannot be opened" : why.str();
      return false;
    }
    _documents.push_back(document);
    _paths.push_back(realPath.str());
  }
  return true;
}

namespace {

// The commands that read a vault and never change it.
bool ReadsVaultOnly(const Options& options) {
  static const std::set<std::string> kReading{"tree", "items", "bom", "log", "status"};
  if (options.command == "vault")
    return options.subcommand == "verify" || options.subcommand == "export";
  return kReading.count(options.command) > 0;
}

} // namespace

bool ToolSession::OpenVault(const Options& options, std::string& error) {
  std::error_code ec;
  std::string folder = options.vault;
  std::string vaultFile;
  const bool server = VORIsServerVaultAddress(options.vault);
  if (!server && std::filesystem::is_regular_file(options.vault, ec)) {
    // A vault file is imported into the vault folder named after it (vault.json:
    // the folder vault beside it) by the PDM commands.
    const std::string beside = (std::filesystem::path(options.vault).parent_path() /
                                std::filesystem::path(options.vault).stem())
                                   .string();
    // Once imported, the folder is the vault: every command reads it there,
    // never the file, which no longer changes with the vault.
    if (!IsPdmCommand(options.command) && ImportedInto(options.vault, beside))
      return OpenVaultFolder(options, beside, "", error);
    // A vault file (JSON) gives the stand-in PDM side its states and names...
    if (!IsPdmCommand(options.command)) {
      VORUnicodeString why;
      if (FAILED(VORPdmVault::LoadFile(options.vault, &why))) {
        error = why.IsEmpty() ? options.vault + ": cannot read the vault file" : why.str();
        return false;
      }
      return true;
    }
    // ...until the PDM commands import it.
    vaultFile = options.vault;
    folder = beside;
  }
  // A vault folder: the engine "LUMEngine" works on it. Only a check-in
  // makes a new one: a mistyped name elsewhere is an error.
  if (!server && vaultFile.empty() && !std::filesystem::exists(options.vault, ec)) {
    if (options.vault.ends_with(".json")) {
      error = options.vault + ": no such vault file";
      return false;
    }
    // A vault read back from an archive goes into a new folder too.
    if (options.command != "checkin" &&
        !(options.command == "vault" && options.subcommand == "import")) {
      error = options.vault + ": no such vault folder (vorpdi checkin makes one)";
      return false;
    }
  }
  return OpenVaultFolder(options, folder, vaultFile, error);
}

// Whether the vault folder holds a vault into which this vault file was
// imported.
bool ToolSession::ImportedInto(const std::string& vaultFile, const std::string& folder) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / "index.sqlite", ec))
    return false;
  VORUnicodeString real;
  if (FAILED(VORGetRealPath(vaultFile, real))) return false;
  std::unique_ptr<VORVault> vault;
  std::string error, done;
  return SUCCEEDED(VORVault::OpenForReading(folder, vault, error)) &&
         vault->Index().GetMeta("imported " + real.str(), done) == S_OK;
}

bool ToolSession::OpenVaultFolder(const Options& options, const std::string& folder,
                                  const std::string& vaultFile, std::string& error) {
  const bool server = VORIsServerVaultAddress(folder);
  std::unique_ptr<VORVault> vault;
  std::string message;
  // Commands that only read the vault open it read-only: they never make or
  // change one (an import of a vault file named with --vault aside).
  if (vaultFile.empty() && ReadsVaultOnly(options)) {
    if (FAILED(VORVault::OpenForReading(folder, vault, error))) return false;
  } else if (FAILED(VORVault::Open(folder, vault, error, &message, 30000,
                                   // A server vault: only a check-in (or an
                                   // import) makes the tables of a new one.
                                   !server || options.command == "checkin" ||
                                       (options.command == "vault" &&
                                        options.subcommand == "import")))) {
    return false;
  }
  if (!vaultFile.empty() && FAILED(vault->ImportOnce(vaultFile, error, &message))) return false;
  if (!message.empty()) std::cerr << "vorpdi: " << message << "\n";
  VORVault::SetCurrent(std::move(vault));
  if (FAILED(VORVault::Current()->Publish(error)) || FAILED(VORLumEngineLoad())) return false;
  VORIPdiEngineManager_var manager(VORSession::GetPtrSession());
  if (!manager || FAILED(manager->SetCurrentEngine("LUMEngine"))) {
    error = "the engine LUMEngine cannot be selected";
    return false;
  }
  _vault = true;
  return true;
}

bool ToolSession::ApplySessionState(const Options& options, std::string& error) {
  VORSession* session = VORSession::GetPtrSession();
  auto find = [&](const std::string& file, const char* option) -> VORDocument* {
    VORUnicodeString realPath;
    VORDocument* document = nullptr;
    if (session && SUCCEEDED(VORGetRealPath(file, realPath)))
      document = session->FindByStorageName(realPath);
    if (document) return document;
    VORFileStatus status;
    error = file + ": " + option + ": not a document of the session" +
            (FAILED(VORFileStat(file, &status))
                 ? std::string(": no such file")
                 : std::string(" (give the file, or a file that loads it)"));
    return document;
  };
  // Every name is checked before anything changes.
  std::vector<VORDocument*> modified, locked;
  for (const std::string& file : options.modified) {
    VORDocument* document = find(file, "--modified");
    if (!document) return false;
    modified.push_back(document);
  }
  for (const std::string& file : options.locked) {
    VORDocument* document = find(file, "--locked");
    if (!document) return false;
    locked.push_back(document);
  }
  for (VORDocument* document : modified)
    document->SetDirty();
  for (VORDocument* document : locked)
    VORLockDocument(document);
  return true;
}

bool ToolSession::Start(const Options& options) {
  std::string error;
  if (!Open(options, error) || !ApplySessionState(options, error)) {
    Fail(error);
    return false;
  }
  // The expose modes, as the PDM side sets them around its operations.
  VOREDBItemIntAdapter::SetExposeModeComponent(options.components ? 1 : 0);
  VOREDBItemIntAdapter::SetExposeModeSheet(options.sheets ? 1 : 0);
  if (options.perf) {
    VORPdiPerfoManager::Start();
    _measuring = true;
  }
  return true;
}

void ToolSession::Fail(const std::string& error) const {
  std::cerr << "vorpdi "
            << (_options ? _options->command +
                               (_options->subcommand.empty() ? "" : " " + _options->subcommand)
                         : std::string())
            << ": "
            << EscapeControl(error) << "\n";
}

namespace {

// One dialog on stderr: "[name] title", then its text indented.
void PrintDialog(const VORString& name, const VORUnicodeString& title,
                 const VORUnicodeString& text) {
  std::cerr << "[" << EscapeControl(name.str()) << "] " << EscapeControl(title.str()) << "\n";
  const std::string& body = text.str();
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    std::cerr << "  " << EscapeControl(body.substr(start, end - start)) << "\n";
    start = end + 1;
  }
}

} // namespace

void ToolSession::BecomeIdle() {
  if (!_loaded || _idle) return;
  _idle = true;
  // The host shows its deferred report now.
  VORApplication::MainApplication()->BecomeIdle();
  for (const VORDialogRecord& record : VORDialogs::Recorded())
    PrintDialog(record.name, record.title, record.text);
  VORDialogs::ClearRecorded();
  // Without user interface the report stays in the reporter: the tool shows
  // it the way the report dialog would.
  VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
  if (reporter && reporter->GetMessageCount() > 0) {
    PrintDialog("Reporting", VORFmuReporterDialogBox::DefaultTitle(),
                VORFmuReporterDialogBox::FormatMessages(reporter.get()));
    reporter->Reset();
  }
}

bool ToolSession::Finish() {
  BecomeIdle();
  if (!_measuring) return true;
  _measuring = false;
  VORPdiPerfoManager::Stop();
  const std::string& file = _options->perfFile;
  // Full report; appended to the file when one was named.
  VORPdiPerfoManager::DisplayResults(file.empty() ? nullptr : file.c_str(), 0, file.empty() ? 0 : 1,
                                     1);
  if (file.empty()) {
    // JSON and DOT on stdout stay one document: the report goes beside them.
    std::ostream& out = _options->format == OutputFormat::Text ? std::cout : std::cerr;
    out << VORPdiPerfoManager::GetResultText().str();
    return true;
  }
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    Fail(file + ": the performance report could not be written");
    return false;
  }
  return true;
}
