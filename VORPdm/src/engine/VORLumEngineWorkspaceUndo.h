// What a check-in changes in the workspace before the vault takes its files:
// the documents the session saves and the previews it makes. Kept aside as
// they were, so that a check-in that fails leaves the workspace as it found it.
#pragma once

#include "VORDocument.h"

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace VORLum {

class WorkspaceUndo {
public:
  // Keeps a file as it is now: its bytes, time and permissions, or that there
  // is none. A file already kept is left as first kept.
  void Keep(const std::string& path);
  // A file just written that was not kept before it: there was none.
  void KeepAsNew(const std::string& path);
  // Keeps what a save changes of a document (VORDocument::SaveState).
  void Keep(VORDocument* document);
  // Puts every kept file back (removing those there was none of) and gives
  // the documents back their state. Answers the files that could not be put
  // back, each with why; nothing is kept afterwards.
  std::vector<std::string> Restore();

private:
  struct File {
    std::string path;
    bool existed = false;
    std::string bytes;
    long long modifiedNs = 0;
    std::filesystem::perms perms = std::filesystem::perms::none;
  };
  struct Document {
    VORVar<VORDocument> document;
    VORDocument::SaveState state;
  };
  std::vector<File> _files;
  std::unordered_set<std::string> _kept;
  std::vector<Document> _documents;
};

} // namespace VORLum
