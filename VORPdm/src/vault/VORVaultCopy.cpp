/*
 * Copies a vault's rows and stored files into an empty vault, as one transaction on the target
 * index. Items go first, because the numbers the target gives them fill a map through which the
 * later rows (revisions, previews, links, operations, workspace files) are pointed at their new
 * items. The bytes of a revision or preview are copied before the row that names them. Once the
 * transaction has begun, a failure goes through one lambda that rolls the index back and removes
 * the files this run added to the target store.
 */
#include "VORVaultCopy.h"

#include <map>
#include <set>

HRESULT VORVaultCopy(VORVault& from, VORVault& to, VORVaultCopyReport& report,
                     std::string& error) {
  report = VORVaultCopyReport();
  VORIVaultIndex& source = from.Index();
  VORIVaultIndex& target = to.Index();
  std::vector<VORVaultItem> items;
  if (FAILED(source.Items(items))) {
    error = source.LastError();
    return E_FAIL;
  }
  std::vector<VORVaultItem> existing;
  if (FAILED(target.Items(existing))) {
    error = target.LastError() + "; nothing was changed";
    return E_FAIL;
  }
  if (!existing.empty()) {
    error = to.Folder() + ": the vault is not empty (" + std::to_string(existing.size()) +
            (existing.size() == 1 ? " item" : " items") +
            "): a vault is copied into an empty one only; nothing was changed";
    return E_FAIL;
  }
  if (FAILED(target.Begin())) {
    error = target.LastError() + "; nothing was changed";
    return E_FAIL;
  }
  // Stored files the copy wrote for the first time: a folder's store is no
  // part of the index's transaction, so they go again on failure.
  std::vector<std::string> written;
  auto fail = [&](const std::string& why) {
    error = why + "; nothing was changed";
    target.Rollback();
    for (const std::string& hash : written)
      to.Store().Remove(hash);
    return E_FAIL;
  };
  std::set<std::string> copied;
  // One stored file: read (checked against its hash), written, read back
  // from the copy and checked again.
  auto copyFile = [&](const std::string& hash, const std::string& what) -> HRESULT {
    // Revisions and previews with the same bytes share a hash, so the second one that names it
    // returns here and is not counted again in storedFiles or bytes.
    if (copied.count(hash)) return S_OK;
    std::string bytes, why, stored;
    if (FAILED(from.Store().Get(hash, bytes, &why))) return fail(what + ": " + why);
    HRESULT hr = to.Store().Put(bytes, stored, &why);
    if (FAILED(hr)) return fail(what + ": " + why);
    // S_OK means the store did not have these bytes yet. Another success code means they were
    // there before, so the file is not the copy's own and must survive a failure.
    if (hr == S_OK) written.push_back(stored);
    if (stored != hash) return fail(what + ": the stored file " + hash + " holds other bytes");
    std::string back;
    if (FAILED(to.Store().Get(hash, back, &why)) || back != bytes)
      return fail(what + ": the copy of the stored file " + hash + " does not read back (" +
                  why + ")");
    copied.insert(hash);
    ++report.storedFiles;
    report.bytes += static_cast<long long>(bytes.size());
    return S_OK;
  };

  std::map<long long, long long> ids;
  // This pass ends before a revision is read, since a link may point at an item further down the
  // list and needs its new number by then.
  for (const VORVaultItem& item : items) {
    VORVaultItem copy = item;
    // With its number cleared the row is saved as a new item, and SaveItem puts the target's
    // number into copy.id. If item 12 becomes 1, ids[12] is 1 and a revision of item 12 is written
    // with itemId 1.
    copy.id = 0;
    if (FAILED(target.SaveItem(copy))) return fail(target.LastError());
    ids[item.id] = copy.id;
    ++report.items;
  }
  for (const VORVaultItem& item : items) {
    std::vector<VORVaultRevision> revisions;
    if (FAILED(source.Revisions(item.id, revisions))) return fail(source.LastError());
    for (VORVaultRevision revision : revisions) {
      const std::string what = item.partNumber + " revision " + std::to_string(revision.number);
      // copyFile has already set the error and rolled back, so calling fail here would do both
      // twice.
      if (FAILED(copyFile(revision.hash, what))) return E_FAIL;
      revision.itemId = ids[item.id];
      if (FAILED(target.AddRevision(revision))) return fail(target.LastError());
      ++report.revisions;
      std::vector<VORVaultPreview> previews;
      if (FAILED(source.Previews(item.id, revision.number, previews)))
        return fail(source.LastError());
      for (VORVaultPreview preview : previews) {
        if (FAILED(copyFile(preview.hash, what + " preview " + preview.fileName))) return E_FAIL;
        preview.itemId = ids[item.id];
        if (FAILED(target.AddPreview(preview))) return fail(target.LastError());
        ++report.previews;
      }
      // The revision's pointers, each to its item in the copy (0: none).
      std::vector<VORVaultLink> links;
      if (FAILED(source.LinksOf(item.id, revision.number, links))) return fail(source.LastError());
      for (VORVaultLink link : links) {
        link.parentItemId = ids[item.id];
        auto child = ids.find(link.childItemId);
        link.childItemId = child == ids.end() ? 0 : child->second;
        if (FAILED(target.AddLink(link))) return fail(target.LastError());
        ++report.links;
      }
    }
  }
  // The log of operations, oldest first, as it was written.
  std::vector<VORVaultOperation> operations;
  // The query yields the newest operation first, so the rows are gathered and then added from the
  // back: read as 3, 2, 1, they are written as 1, 2, 3.
  if (FAILED(source.EachOperation(VORVaultOperationQuery(), [&](const VORVaultOperation& o) {
        operations.push_back(o);
        return S_OK;
      })))
    return fail(source.LastError());
  for (auto o = operations.rbegin(); o != operations.rend(); ++o) {
    VORVaultOperation copy = *o;
    copy.id = 0;
    auto item = ids.find(copy.itemId);
    copy.itemId = item == ids.end() ? 0 : item->second;
    if (FAILED(target.AddOperation(copy))) return fail(target.LastError());
    ++report.operations;
  }
  std::vector<VORVaultWorkspaceFile> files;
  if (FAILED(source.WorkspaceFiles(files))) return fail(source.LastError());
  for (VORVaultWorkspaceFile file : files) {
    auto id = ids.find(file.itemId);
    // Unlike a link or an operation, a workspace file without its item stops the copy instead of
    // being written with 0.
    if (id == ids.end())
      return fail(from.Folder() + ": the workspace file " + file.path + " names no item (" +
                  std::to_string(file.itemId) + ")");
    file.itemId = id->second;
    if (FAILED(target.SaveWorkspaceFile(file))) return fail(target.LastError());
    ++report.workspaceFiles;
  }
  // The settings, but each index's own schema.
  std::vector<std::string> keys;
  if (FAILED(source.MetaKeys(keys))) return fail(source.LastError());
  for (const std::string& key : keys) {
    if (key == "schema") continue;
    std::string value;
    if (FAILED(source.GetMeta(key, value))) return fail(source.LastError());
    if (FAILED(target.SetMeta(key, value))) return fail(target.LastError());
  }
  if (FAILED(target.Commit())) return fail(target.LastError());
  return S_OK;
}
