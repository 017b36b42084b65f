/*
 * Holds files and document save states in memory so that a failed change can be undone. Keep has
 * to run before the write it covers; Restore puts the files back first and the documents' states
 * after them. Both ways of keeping a file share one set of paths, so the first record of a path
 * wins, and Restore empties the object for another use.
 */
#include "VORLumEngineWorkspaceUndo.h"

#include "VORSystemServices.h"

namespace fs = std::filesystem;

namespace VORLum {

void WorkspaceUndo::Keep(const std::string& path) {
  if (path.empty() || !_kept.insert(path).second) return;
  File file;
  file.path = path;
  VORFileStatus status;
  std::error_code ec;
  if (SUCCEEDED(VORFileStat(path, &status)) && status.isRegular &&
      SUCCEEDED(VORReadFile(path, file.bytes))) {
    file.existed = true;
    file.modifiedNs = status.modifiedNs;
    file.perms = fs::status(path, ec).permissions();
  }
  _files.push_back(std::move(file));
}

void WorkspaceUndo::KeepAsNew(const std::string& path) {
  if (path.empty() || !_kept.insert(path).second) return;
  File file;
  file.path = path;
  _files.push_back(std::move(file));
}

void WorkspaceUndo::Keep(VORDocument* document) {
  if (!document) return;
  for (const Document& kept : _documents)
    if (kept.document.get() == document) return;
  // The save state is read right now, so this has to run before the save that changes it.
  _documents.push_back({VORVar<VORDocument>(document), document->GetSaveState()});
}

std::vector<std::string> WorkspaceUndo::Restore() {
  std::vector<std::string> problems;
  // In reverse: a file kept twice over is put back as it first was.
  for (auto file = _files.rbegin(); file != _files.rend(); ++file) {
    std::error_code ec;
    if (!file->existed) {
      // A path already gone makes remove answer false without an error; the comma lets ec alone
      // decide, so that is no problem to report.
      if (fs::remove(file->path, ec), ec)
        problems.push_back(file->path + ": cannot be removed (" + ec.message() + ")");
      continue;
    }
    std::string error;
    // A file left read-only by the save is written again all the same.
    fs::permissions(file->path, fs::perms::owner_write, fs::perm_options::add, ec);
    if (FAILED(VORWriteFileAtomic(file->path, file->bytes, error))) {
      problems.push_back(error);
      continue;
    }
    // Replacing the bits also takes away the write permission added above when the file had none
    // before.
    fs::permissions(file->path, file->perms, fs::perm_options::replace, ec);
    // Its time too: preview and synchronisation checks compare times.
    VORSetFileTimeNs(file->path, file->modifiedNs);
  }
  for (const Document& kept : _documents)
    if (kept.document && !kept.document->IsNull()) kept.document->RestoreSaveState(kept.state);
  _files.clear();
  _kept.clear();
  _documents.clear();
  return problems;
}

} // namespace VORLum
