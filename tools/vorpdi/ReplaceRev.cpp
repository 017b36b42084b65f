#include "ReplaceRev.h"

#include "Pdm.h"

#include "VORDocumentServices.h"
#include "VORPdiEngineOperations.h"
#include "VORSystemServices.h"
#include "VORVault.h"

#include <iostream>

namespace {

// The workspace file that holds the latest revision of a vault item.
bool FileOfItem(const std::string& key, std::string& path, std::string& error) {
  VORVault& vault = *VORVault::Current();
  VORVaultItem item;
  if (vault.FindItem(key, item) != S_OK) {
    error = key + ": no such file, and no such item in the vault";
    return false;
  }
  std::vector<VORVaultWorkspaceFile> files;
  vault.Index().WorkspaceFilesOfItem(item.id, files);
  // Only a document of the session: a path read from the index is never
  // opened or written on its own.
  int best = -1;
  for (const VORVaultWorkspaceFile& file : files) {
    VORDocument* document = nullptr;
    if (file.revision > best &&
        SUCCEEDED(VORDocumentServices::GetDocumentInSession(file.path, document)) && document) {
      best = file.revision;
      path = file.path;
    }
  }
  if (best < 0)
    error = key + ": no document of the session is the item " + item.partNumber +
            " (give the products that place it)";
  return best >= 0;
}

} // namespace

int RunReplaceRev(const Options& options) {
  // ITEM (a file, a part number or a UUID) and REV; the other files are
  // opened so that the products that place ITEM are loaded.
  const std::string key = options.files[0];
  const std::string revision = options.files[1];
  if (key.empty()) {
    std::cerr << "vorpdi replace-rev: ITEM is empty: give a file, a part number or a UUID\n";
    return kExitUsage;
  }
  Options opening = options;
  opening.files.assign(options.files.begin() + 2, options.files.end());
  bool isFile = VORFileExists(key);
  if (isFile) opening.files.insert(opening.files.begin(), key);
  if (opening.files.empty()) {
    std::cerr << "vorpdi replace-rev: " << key
              << ": not a file: give the products to change after REV\n";
    return kExitUsage;
  }
  ToolSession session;
  if (!StartPdmSession(session, opening)) return kExitFailed;
  std::string path, error;
  if (isFile) {
    path = session.Paths().front();
  } else if (!FileOfItem(key, path, error)) {
    session.Fail(error);
    return kExitFailed;
  }
  return RunPdmOperation(session, opening,
                         [&](VORIDBItemInt_var& item, VORIProgressTaskUI*) {
                           return VORPdiEngineReplaceSelRev(item, revision);
                         },
                         {path});
}
