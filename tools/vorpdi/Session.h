// The stand-in session that vorpdi runs its jobs in: platform and library
// loaded, batch mode, the given files opened.
#pragma once

#include "Options.h"

#include <string>
#include <vector>

#include "VORIDBItemInt.h"

class VORDocument;

// The PDM item of a file; false and an error naming the file when it has none.
bool ResolveItem(const std::string& path, VORIDBItemInt_var& item, std::string& error);

class ToolSession {
public:
  ToolSession() = default;
  ToolSession(const ToolSession&) = delete;
  ToolSession& operator=(const ToolSession&) = delete;
  ~ToolSession();

  // Loads platform and library, applies --reffiles and --vault, opens every file.
  // On failure answers false and an error that names the file and the problem.
  bool Open(const Options& options, std::string& error);

  const std::vector<VORDocument*>& Documents() const { return _documents; }
  // True when --vault named a vault folder: the engine LUMEngine is current
  // and works on it.
  bool HasVault() const { return _vault; }
  const std::vector<std::string>& Paths() const { return _paths; }

  // Applies --modified (an edit: SetDirty) and --locked (an editor's lock) to
  // documents of the session. False and an error naming the file when one is
  // not in the session; then nothing was changed.
  bool ApplySessionState(const Options& options, std::string& error);

  // What every command does first: Open, --modified and --locked, the expose modes of the item
  // model, and the start of measuring when --perf was given (after the files are open, so that the
  // report measures the job). On failure the error is on stderr, after "vorpdi <command>: ".
  bool Start(const Options& options);
  // The command's work is done: the application becomes idle once (the host
  // shows its deferred report dialog then), and every dialog recorded during
  // the command is printed on stderr as "[name] title" with its text
  // indented. Messages still in the session reporter (no user interface to
  // show them) are printed the same way as the report dialog "[Reporting]".
  // Runs once; Finish and the destructor call it.
  void BecomeIdle();
  // BecomeIdle, then stops measuring and prints or appends the report; false
  // (error on stderr) when the report could not be written.
  bool Finish();
  // Writes an error of the job on stderr, after "vorpdi <command>: ".
  void Fail(const std::string& error) const;

private:
  bool OpenVault(const Options& options, std::string& error);
  // Opens a vault folder (importing vaultFile into it unless empty) and
  // makes its engine current.
  bool OpenVaultFolder(const Options& options, const std::string& folder,
                       const std::string& vaultFile, std::string& error);
  static bool ImportedInto(const std::string& vaultFile, const std::string& folder);
  const Options* _options = nullptr;
  bool _vault = false;
  bool _loaded = false;
  bool _measuring = false;
  bool _idle = false;
  std::vector<VORDocument*> _documents;
  std::vector<std::string> _paths; // real paths, in the order given
};
