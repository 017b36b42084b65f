// The vault index reader on damaged files: each input overwrites bytes of a
// real index (of a vault with one item and its revision) at the offsets it
// gives, as a bad sector or a torn copy would. Opening the vault for reading
// and for a change, reading every table and checking the index never crash;
// what is refused is named, and a refused index is left byte for byte.
#include "FuzzFolder.h"

#include "VORLoadHooks.h"
#include "VORSystemServices.h"
#include "VORVault.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string gIndex; // the undamaged index

std::string Folder() {
  return TargetFolder("vault_index_fuzz") + "/vault";
}

// A vault with one item, one revision and one workspace file.
void MakeIndex() {
  std::unique_ptr<VORVault> vault;
  std::string error;
  if (FAILED(VORVault::Open(Folder(), vault, error))) std::abort();
  VORIVaultIndex& index = vault->Index();
  VORVaultItem item;
  item.uuid = "8d116ece-1738-47d9-bd9c-172411e20b8f";
  item.partNumber = "piston";
  item.fileType = "VORPart";
  item.state = VORVaultStateCheckedIn;
  VORVaultRevision revision;
  revision.number = 1;
  revision.fileName = "piston.vorpart";
  revision.hash = std::string(64, 'a');
  revision.size = 10;
  revision.author = "alice";
  if (FAILED(index.Begin()) || FAILED(index.SaveItem(item))) std::abort();
  revision.itemId = item.id;
  if (FAILED(index.AddRevision(revision)) ||
      FAILED(index.SaveWorkspaceFile({"/work/piston.vorpart", item.id, 1})) ||
      FAILED(index.Commit()))
    std::abort();
  vault.reset();
  if (FAILED(VORReadFile(Folder() + "/index.sqlite", gIndex)) || gIndex.empty()) std::abort();
}

// Reads what a reading command reads.
void ReadAll(VORVault& vault) {
  std::vector<VORVaultItem> items;
  if (FAILED(vault.Index().Items(items))) return;
  for (const VORVaultItem& item : items) {
    std::vector<VORVaultRevision> revisions;
    vault.Index().Revisions(item.id, revisions);
    for (const VORVaultRevision& revision : revisions) {
      std::vector<VORVaultPreview> previews;
      vault.Index().Previews(item.id, revision.number, previews);
    }
  }
  std::vector<VORVaultWorkspaceFile> files;
  vault.Index().WorkspaceFiles(files);
  std::string error;
  vault.Publish(error);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (FAILED(VORPlatformLoad())) std::abort();
  MakeIndex();
  return 0;
}

// Input: patches, each 2 bytes of offset (in 16-byte steps over the file), 1
// byte of length, then that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string damaged = gIndex;
  for (std::size_t at = 0; at + 3 <= size;) {
    std::size_t offset = ((data[at] << 8 | data[at + 1]) * 16) % damaged.size();
    std::size_t length = data[at + 2];
    at += 3;
    for (std::size_t i = 0; i < length && at < size; ++i, ++at)
      damaged[(offset + i) % damaged.size()] = static_cast<char>(data[at]);
  }
  const std::string file = Folder() + "/index.sqlite";
  for (const char* journal : {"-wal", "-shm"})
    ::unlink((file + journal).c_str());
  if (FAILED(VORWriteFileAtomic(file, damaged))) std::abort();

  std::unique_ptr<VORVault> vault;
  std::string error;
  if (SUCCEEDED(VORVault::OpenForReading(Folder(), vault, error))) {
    ReadAll(*vault);
    vault.reset();
  } else if (error.empty()) {
    __builtin_trap();
  }
  error.clear();
  if (FAILED(VORVault::Open(Folder(), vault, error))) {
    std::string after;
    if (error.empty() || FAILED(VORReadFile(file, after)) || after != damaged) __builtin_trap();
    return 0;
  }
  // A change begins only on an index found whole.
  if (SUCCEEDED(vault->CheckIndexBeforeChange(error))) {
    if (SUCCEEDED(vault->Index().Begin())) vault->Index().Rollback();
  } else if (error.empty()) {
    __builtin_trap();
  }
  ReadAll(*vault);
  return 0;
}
