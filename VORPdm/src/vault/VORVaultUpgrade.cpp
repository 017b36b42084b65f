// The pointers of stored revisions as rows of the index, and the upgrade of
// an index written before they (and the log of operations) were kept.
#include "VORVault.h"
#include "VORVaultPointers.h"

#include <ctime>
#include <filesystem>
#include <map>

HRESULT VORVault::RecordLinks(const VORVaultRevision& revision,
                              const std::vector<VORVaultPointer>& pointers,
                              const std::string& folder, const LinkResolver& resolve,
                              std::string& error) {
  int ordinal = 0;
  for (const VORVaultPointer& pointer : pointers) {
    VORVaultLink link;
    link.parentItemId = revision.itemId;
    link.parentRevision = revision.number;
    link.ordinal = ordinal++;
    link.childFile = pointer.target;
    link.kind = pointer.kind;
    link.instanceName = pointer.instanceName;
    link.quantity = pointer.quantity;
    link.position = pointer.position;
    resolve(VORVaultResolvePointer(folder, pointer.target), link.childItemId, link.childRevision);
    if (FAILED(_index->AddLink(link))) {
      error = _index->LastError();
      return E_FAIL;
    }
  }
  return S_OK;
}

namespace {

struct KnownRevision {
  int number;
  long long createdAt;
};

} // namespace

HRESULT VORVault::UpgradeIndex(std::string& error) {
  std::string links;
  if (FAILED(_index->GetMeta("links", links))) {
    error = _index->LastError();
    return E_FAIL;
  }
  if (!links.empty()) return S_FALSE;
  // The upgrade is a change: it is made on an index found whole.
  if (FAILED(CheckIndexBeforeChange(error))) return E_FAIL;
  if (FAILED(_index->Begin())) {
    error = _index->LastError();
    return E_FAIL;
  }
  auto fail = [&](const std::string& why) {
    error = why.empty() ? _index->LastError() : why;
    _index->Rollback();
    return E_FAIL;
  };
  // Another run may have upgraded it while this one waited.
  if (FAILED(_index->GetMeta("links", links))) return fail("");
  if (!links.empty()) {
    _index->Rollback();
    return S_FALSE;
  }
  std::vector<VORVaultItem> items;
  std::vector<VORVaultWorkspaceFile> files;
  if (FAILED(_index->Items(items)) || FAILED(_index->WorkspaceFiles(files))) return fail("");
  std::map<long long, std::vector<VORVaultRevision>> revisions;
  std::map<long long, std::vector<KnownRevision>> known;
  for (const VORVaultItem& item : items) {
    if (FAILED(_index->Revisions(item.id, revisions[item.id]))) return fail("");
    for (const VORVaultRevision& r : revisions[item.id])
      known[item.id].push_back({r.number, r.createdAt});
  }
  std::map<std::string, VORVaultWorkspaceFile> fileAt;
  std::map<long long, std::vector<std::string>> pathsOf;
  for (const VORVaultWorkspaceFile& file : files) {
    fileAt[file.path] = file;
    pathsOf[file.itemId].push_back(file.path);
  }

  std::string missing;
  bool any = false;
  for (const VORVaultItem& item : items)
    for (const VORVaultRevision& revision : revisions[item.id]) {
      any = true;
      VORVaultOperation operation;
      operation.time = revision.createdAt;
      operation.user = revision.author;
      operation.operation = "check-in";
      operation.itemId = item.id;
      operation.revision = revision.number;
      operation.detail = "recorded from the revisions";
      if (FAILED(_index->AddOperation(operation))) return fail("");
      // The folder of the file: the workspace file of the item with the
      // revision's name, else any of its workspace files.
      std::string folder;
      for (const std::string& path : pathsOf[item.id])
        if (folder.empty() || std::filesystem::path(path).filename().string() == revision.fileName)
          folder = std::filesystem::path(path).parent_path().string();
      std::string bytes, why;
      if (FAILED(_store->Get(revision.hash, bytes, &why))) {
        missing += (missing.empty() ? "" : "; ") + item.partNumber + " revision " +
                   std::to_string(revision.number) + ": " + why;
        continue;
      }
      // A child is the item known at the resolved path, at the revision it
      // had when the parent was stored (the latest made no later).
      // A file that holds an older revision than its item's latest (put in
      // place by a replace of the revision) was pointed at for that revision.
      auto resolve = [&](const std::string& path, long long& childId, int& childRevision) {
        auto it = fileAt.find(path);
        if (folder.empty() || it == fileAt.end()) return;
        childId = it->second.itemId;
        const std::vector<KnownRevision>& of = known[childId];
        if (it->second.revision != 0 && !of.empty() && it->second.revision != of.back().number) {
          childRevision = it->second.revision;
          return;
        }
        for (const KnownRevision& k : of)
          if (k.createdAt <= revision.createdAt) childRevision = k.number;
      };
      std::vector<VORVaultPointer> pointers;
      if (SUCCEEDED(VORVaultReadPointers(bytes, pointers, why))) {
        if (FAILED(RecordLinks(revision, pointers, folder, resolve, why))) return fail(why);
      } else {
        missing += (missing.empty() ? "" : "; ") + item.partNumber + " revision " +
                   std::to_string(revision.number) + ": " + why;
      }
    }
  if (any && FAILED(_index->SetMeta("operations since",
                                    std::to_string(static_cast<long long>(std::time(nullptr))))))
    return fail("");
  if (FAILED(_index->SetMeta("links", missing.empty() ? "complete" : "incomplete: " + missing)) ||
      FAILED(_index->Commit()))
    return fail("");
  return S_OK;
}
