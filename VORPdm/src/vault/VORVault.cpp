/*
 * Opens a vault, kept either in a local folder or behind a server address, and answers which item
 * a file, UUID, part number or displayed name belongs to. Both open routes build a VORVault from
 * an index and a store; the one that permits changes also imports an old vault.json and upgrades
 * the index before handing the vault out. One vault at a time can be made current, and VORPdmVault
 * then draws its entries from that vault's index through a callback. Lookups pass on the index's
 * three-way result: S_OK for found, S_FALSE for not found, a failure code for an error.
 */
#include "VORVault.h"

#include "VORLoadHooks.h"
#include "VORPdmVault.h"
#include "VORPgVault.h"
#include "VORSystemServices.h"
#include "VORUuid.h"
#include "VORxPDMInternalDescriptor.h"

#include <filesystem>
#include <unistd.h>

namespace {

// The owner of the current vault sits in a function-local static, so it is constructed on first
// use, whatever the order in which static objects are initialised.
std::unique_ptr<VORVault>& CurrentVault() {
  static std::unique_ptr<VORVault> vault;
  return vault;
}

// Destroys the vault, then detaches the callback. PublishedEntry copes with a null vault, so a
// call between the two steps would just report nothing.
void Unload() {
  CurrentVault().reset();
  VORPdmVault::SetSource(nullptr);
}

// What the current vault's index knows of a workspace file, for VORPdmVault.
bool PublishedEntry(const VORUnicodeString& realPath, VORPdmVaultEntry& entry) {
  VORVault* vault = CurrentVault().get();
  if (!vault) return false;
  VORVaultWorkspaceFile file;
  // Compares with S_OK rather than using FAILED, because S_FALSE (path not known) counts as
  // success and would let an unfilled file record through.
  if (vault->Index().FindWorkspaceFile(realPath.str(), file) != S_OK) return false;
  VORVaultItem item;
  if (vault->Index().FindItemById(file.itemId, item) != S_OK) return false;
  entry.path = realPath;
  // Text that is not a valid UUID is published as empty; the rest of the entry is still delivered.
  entry.uuid = VORUuid::IsValidText(item.uuid) ? item.uuid : std::string();
  entry.state = item.state;
  entry.name = item.partNumber;
  return true;
}
VORPlatformHook hook(69, "vault", nullptr, &Unload);

// The type and UUID a file records, when it can be read as a document.
void Describe(const std::string& path, std::string& type, std::string& uuid) {
  VORxPDMInternalDescriptor* descriptor = nullptr;
  if (FAILED(VORxPDMInternalDescriptor::CreateFileDescriptor(path, descriptor)) || !descriptor)
    return;
  VORUnicodeString text;
  if (SUCCEEDED(descriptor->GetFileType(text))) type = text.str();
  VORUuid id;
  if (SUCCEEDED(descriptor->GetIdentifier(id)) && !id.IsNil()) uuid = id.UUID_to_chaine().str();
  descriptor->Release();
}

} // namespace

namespace {

// The stored files under a vault folder's store.
long long StoredFileCount(const std::string& folder) {
  // Counts regular files at any depth. A store that does not exist sets ec and gives 0; an error
  // on the way ends the walk with the count so far.
  long long count = 0;
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(folder + "/store", ec), end;
  for (; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) ++count;
  return count;
}

// Refuses a folder whose index is gone or emptied while its store still holds
// files: taken for a new vault, its history would start again at revision 1.
bool IndexMatchesStore(const std::string& folder, const std::string& shown, std::string& error) {
  std::error_code ec;
  const std::string file = folder + "/index.sqlite";
  // Looks at the link itself, not its target, so a dangling index.sqlite link counts as present
  // and is left for the index opener to deal with.
  bool missing = !std::filesystem::exists(std::filesystem::symlink_status(file, ec));
  bool empty = !missing && std::filesystem::is_regular_file(file, ec) &&
               std::filesystem::file_size(file, ec) == 0;
  if (!missing && !empty) return true;
  long long stored = StoredFileCount(folder);
  // No index and no stored files is a new or unused folder, which is acceptable. With 3 stored
  // files the same state is refused with "the store holds 3 files".
  if (stored == 0) return true;
  error = shown + ": the index is missing or empty but the store holds " + std::to_string(stored) +
          (stored == 1 ? " file" : " files") + " (restore index.sqlite; nothing was changed)";
  return false;
}

// The folder cannot be written: a read-only mount, an archive copy, a viewer's
// account. VOR_VAULT_READ_ONLY=1 makes every vault folder count as such (for
// tests run as root, whom the mode bits do not stop).
bool FolderIsReadOnly(const std::string& folder) {
  const char* forced = VORGetEnv("VOR_VAULT_READ_ONLY");
  return ::access(folder.c_str(), W_OK) != 0 || (forced && std::string(forced) == "1");
}

} // namespace

// Opens without making the folder, importing vault.json or upgrading a local index. An empty name
// or a server address goes to Open with create false; busyTimeoutMs matters on that route alone.
// The vault argument is assigned only on success.
HRESULT VORVault::OpenForReading(const std::string& folder, std::unique_ptr<VORVault>& vault,
                                 std::string& error, int busyTimeoutMs) {
  if (folder.empty() || VORIsServerVaultAddress(folder))
    return Open(folder, vault, error, nullptr, busyTimeoutMs, false);
  VORUnicodeString real;
  std::error_code ec;
  if (FAILED(VORGetRealPath(folder, real)) || !std::filesystem::exists(real.str(), ec)) {
    error = folder + ": no such vault folder";
    return E_INVALIDARG;
  }
  if (!std::filesystem::is_directory(real.str(), ec)) {
    error =
        folder + (std::filesystem::is_regular_file(real.str(), ec)
                      ? ": not a folder (a vault is a folder; a vault.json inside it is imported)"
                      : ": neither a vault folder nor a vault file (not a regular file)");
    return E_INVALIDARG;
  }
  // Comes before the "not a vault" test below, so that a lost index with files still in the store
  // gets the message about restoring it and not the advice to check in.
  if (!IndexMatchesStore(real.str(), folder, error)) return E_FAIL;
  const std::string file = real.str() + "/index.sqlite";
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)) ||
      (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0)) {
    error = folder + ": not a vault (no index.sqlite in it; vorpdi checkin makes one)";
    return E_INVALIDARG;
  }
  std::unique_ptr<VORIVaultIndex> index;
  // The reader is told whether the folder is write-protected, since here that is a condition to
  // work with, whereas Open refuses such a folder.
  if (FAILED(VOROpenSqliteVaultIndexForReading(file, FolderIsReadOnly(real.str()), index, error)))
    return E_FAIL;
  vault.reset(new VORVault(real.str(), std::move(index),
                           std::make_unique<VORVaultStore>(real.str() + "/store"), false));
  return S_OK;
}

VORVault::VORVault(std::string folder, std::unique_ptr<VORIVaultIndex> index,
                   std::unique_ptr<VORIVaultStore> store, bool server)
    : _folder(std::move(folder)), _index(std::move(index)), _store(std::move(store)),
      _server(server) {}

// Works on a local variable and moves it into vault as the last step, so a failed open leaves the
// caller's vault as it was. The message is filled only when a vault.json has just been imported,
// and may be null.
HRESULT VORVault::Open(const std::string& folder, std::unique_ptr<VORVault>& vault,
                       std::string& error, std::string* message, int busyTimeoutMs, bool create) {
  if (folder.empty()) {
    error = "no vault folder given";
    return E_INVALIDARG;
  }
  if (VORIsServerVaultAddress(folder)) {
    std::unique_ptr<VORIVaultIndex> index;
    std::unique_ptr<VORIVaultStore> store;
    if (FAILED(VOROpenPgVault(folder, busyTimeoutMs, create, index, store, error))) return E_FAIL;
    // The vault keeps the masked form of the address as its folder name; the full address is used
    // just for the connection above.
    std::unique_ptr<VORVault> opened(
        new VORVault(VORMaskVaultAddress(folder), std::move(index), std::move(store), true));
    if (FAILED(opened->UpgradeIndex(error))) return E_FAIL;
    vault = std::move(opened);
    return S_OK;
  }
  VORUnicodeString real;
  if (FAILED(VORGetRealPath(folder, real))) {
    error = folder + ": not a vault folder";
    return E_INVALIDARG;
  }
  std::error_code ec;
  // With create false a missing folder must be refused here, because create_directories further
  // down would make it.
  if (!create && !std::filesystem::exists(real.str(), ec)) {
    error = folder + ": no such vault folder";
    return E_INVALIDARG;
  }
  if (std::filesystem::exists(real.str(), ec) && !std::filesystem::is_directory(real.str(), ec)) {
    error = folder + ": not a folder (a vault is a folder; a vault.json inside it is imported)";
    return E_INVALIDARG;
  }
  // A change needs the index and the journal's files beside it.
  if (std::filesystem::is_directory(real.str(), ec) && FolderIsReadOnly(real.str())) {
    error = "the vault folder is read-only: " + real.str();
    return E_ACCESSDENIED;
  }
  // Has to run before the index is opened for writing, while a missing or empty index file can
  // still be recognised as such.
  if (!IndexMatchesStore(real.str(), folder, error)) return E_FAIL;
  std::filesystem::create_directories(real.str(), ec);
  if (ec) {
    error = folder + ": the vault folder cannot be made (" + ec.message() + ")";
    return E_FAIL;
  }
  std::unique_ptr<VORIVaultIndex> index;
  if (FAILED(VOROpenSqliteVaultIndex(real.str() + "/index.sqlite", busyTimeoutMs, index, error)))
    return E_FAIL;
  std::unique_ptr<VORVault> opened(new VORVault(
      real.str(), std::move(index), std::make_unique<VORVaultStore>(real.str() + "/store"), false));
  std::string legacy = real.str() + "/vault.json";
  // ImportOnce returns S_FALSE for a file already imported; FAILED does not count that as an
  // error, so later opens carry on.
  if (std::filesystem::is_regular_file(legacy, ec) &&
      FAILED(opened->ImportOnce(legacy, error, message)))
    return E_FAIL;
  if (FAILED(opened->UpgradeIndex(error))) return E_FAIL;
  vault = std::move(opened);
  return S_OK;
}

// Remembers success only: after one good check later calls return at once, while a failed check is
// repeated on the next call.
HRESULT VORVault::CheckIndexBeforeChange(std::string& error) {
  if (_indexChecked) return S_OK;
  if (FAILED(_index->CheckHealth())) {
    error = _index->LastError() + " and nothing was changed";
    return E_FAIL;
  }
  _indexChecked = true;
  return S_OK;
}

// Takes ownership and destroys the previous vault, so pointers obtained earlier from Current()
// become invalid. Passing null leaves no current vault and removes the callback.
void VORVault::SetCurrent(std::unique_ptr<VORVault> vault) {
  CurrentVault() = std::move(vault);
  // The table's entries come from the index as items ask for them.
  VORPdmVault::SetSource(CurrentVault() ? VORPdmVault::Source(&PublishedEntry) : nullptr);
}

VORVault* VORVault::Current() {
  return CurrentVault().get();
}

// Finds a free number by asking the index until it answers S_FALSE. For assembly.vorproduct it
// tries "assembly", then "assembly.vorproduct", then "assembly.vorproduct-2", "-3" and so on. An
// empty file name restarts the method with "item". The number is not reserved; it is taken once
// the caller saves an item with it.
HRESULT VORVault::NewPartNumber(const std::string& fileName, std::string& partNumber) {
  std::string stem = std::filesystem::path(fileName).stem().string();
  if (stem.empty()) stem = "item";
  if (fileName.empty()) return NewPartNumber(stem, partNumber);
  VORVaultItem existing;
  // The stem, else the whole name (assembly.vordrawing beside assembly.vorproduct),
  // else the name numbered.
  std::string candidate = stem;
  for (int n = 1;; ++n) {
    HRESULT hr = _index->FindItemByPartNumber(candidate, existing);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) break;
    candidate = n == 1 && !fileName.empty() ? fileName : fileName + "-" + std::to_string(n);
  }
  partNumber = candidate;
  return S_OK;
}

// The mark of a finished import is keyed by the file's resolved path, not its contents: editing a
// vault.json that was already imported does not bring it in again. Returns S_FALSE in that case
// and leaves message alone.
HRESULT VORVault::ImportOnce(const std::string& vaultFile, std::string& error,
                             std::string* message) {
  VORUnicodeString real;
  if (FAILED(VORGetRealPath(vaultFile, real))) {
    error = vaultFile + ": no such vault file";
    return E_INVALIDARG;
  }
  std::string done;
  HRESULT hr = _index->GetMeta("imported " + real.str(), done);
  if (FAILED(hr)) {
    error = _index->LastError();
    return hr;
  }
  if (hr == S_OK) return S_FALSE;
  int count = 0;
  if (FAILED(Import(real.str(), count, error))) return E_FAIL;
  if (message)
    *message = real.str() + ": vault file imported into the vault index of " + _folder + " (" +
               std::to_string(count) + (count == 1 ? " item" : " items") + " added)";
  return S_OK;
}

// Adds an item for each entry the index does not know yet, all in one transaction, and returns in
// count how many were added. It empties the shared VORPdmVault table on the way, so entries held
// there before the call are lost.
HRESULT VORVault::Import(const std::string& vaultFile, int& count, std::string& error) {
  count = 0;
  // The vault file's own reader checks it; its entries land in the table that
  // Publish fills again afterwards.
  VORPdmVault::Clear();
  VORUnicodeString why;
  if (FAILED(VORPdmVault::LoadFile(vaultFile, &why))) {
    error = why.str();
    return E_FAIL;
  }
  // The entries are copied out before the table is cleared, and the loop below works on the copy.
  std::vector<VORPdmVaultEntry> entries = VORPdmVault::Entries();
  VORPdmVault::Clear();
  if (FAILED(_index->Begin())) {
    error = _index->LastError();
    return E_FAIL;
  }
  // Reads the index's error text before rolling back, so the rollback cannot replace it. An empty
  // argument means the index itself failed.
  auto fail = [&](const std::string& what) {
    error = what.empty() ? _index->LastError() : what;
    _index->Rollback();
    return E_FAIL;
  };
  for (const VORPdmVaultEntry& entry : entries) {
    std::string path = entry.path.str();
    std::string type, uuid;
    Describe(path, type, uuid);
    // A UUID written in the vault file wins over the one read from the document; the file
    // extension stands in when no type could be read.
    if (!entry.uuid.IsEmpty()) uuid = entry.uuid.str();
    if (type.empty()) type = VORGetFileExtension(path).str();
    VORVaultItem item;
    HRESULT hr = FindItemOfFile(path, uuid, item);
    if (FAILED(hr)) return fail("");
    // An item already known by path or UUID stays as it is and is not counted.
    if (hr == S_OK) continue;
    item = VORVaultItem();
    item.uuid = uuid;
    item.fileType = type;
    item.state = entry.state;
    item.partNumber = entry.name.str();
    VORVaultItem clash;
    hr = item.partNumber.empty() ? S_OK : _index->FindItemByPartNumber(item.partNumber, clash);
    if (FAILED(hr)) return fail("");
    // Part numbers must not collide: an entry with no name, or one whose name is already taken,
    // gets a number derived from its file name.
    if (item.partNumber.empty() || hr == S_OK) {
      if (FAILED(NewPartNumber(VORGetFileName(path).str(), item.partNumber))) return fail("");
    }
    // The item is saved first because the workspace record refers to it by item.id.
    if (FAILED(_index->SaveItem(item)) || FAILED(_index->SaveWorkspaceFile({path, item.id, 0})))
      return fail("");
    ++count;
  }
  // The mark is committed together with the items, so a failed import leaves neither and is tried
  // again at the next open.
  if (FAILED(_index->SetMeta("imported " + vaultFile, std::to_string(count))) ||
      FAILED(_index->Commit()))
    return fail("");
  return S_OK;
}

HRESULT VORVault::Publish(std::string&) {
  // What was kept of the index's answers is dropped; each file is asked
  // again, when an item asks for it. A vault that is not the current one
  // publishes nothing.
  if (Current() != this) return S_OK;
  VORPdmVault::Clear();
  return S_OK;
}

// The recorded path takes precedence over the UUID, so a copied file with the same UUID still
// resolves to the item its own path is tied to. When the path is unknown, file receives a fresh
// record with item id 0, even if the UUID then finds an item.
HRESULT VORVault::FindItemOfFile(const std::string& realPath, const std::string& uuid,
                                 VORVaultItem& item, VORVaultWorkspaceFile* file) {
  VORVaultWorkspaceFile entry;
  HRESULT hr = _index->FindWorkspaceFile(realPath, entry);
  if (FAILED(hr)) return hr;
  if (hr == S_OK) {
    if (file) *file = entry;
    return _index->FindItemById(entry.itemId, item);
  }
  if (file) *file = VORVaultWorkspaceFile{realPath, 0, 0};
  return _index->FindItemByUuid(uuid, item);
}

// Tries the most exact meaning of the key first: part number, full UUID, file path, then shown
// name. An error at one stage ends the search, since only S_FALSE moves on to the next.
HRESULT VORVault::FindItem(const std::string& key, VORVaultItem& item) {
  HRESULT hr = _index->FindItemByPartNumber(key, item);
  if (hr != S_FALSE) return hr;
  hr = _index->FindItemByUuid(key, item);
  if (hr != S_FALSE) return hr;
  VORUnicodeString real;
  if (FAILED(VORGetRealPath(key, real))) return S_FALSE;
  std::string type, uuid;
  if (VORFileExists(real)) Describe(real.str(), type, uuid);
  hr = FindItemOfFile(real.str(), uuid, item);
  if (hr != S_FALSE) return hr;
  return FindItemByShownName(key, item);
}

HRESULT VORVault::FindItemByShownName(const std::string& key, VORVaultItem& item) {
  if (key.empty()) return S_FALSE;
  // The start of a UUID, as the tree shows it (8 digits or more).
  long long found = 0;
  bool ambiguous = false;
  // Several hits on one item are fine, but two different items make the key ambiguous for good:
  // ids 4, 4 give item 4, while 4, 7 give no result.
  auto take = [&](long long id) {
    if (found != 0 && found != id) ambiguous = true;
    found = id;
  };
  if (key.size() >= 8 && key.find_first_not_of("0123456789abcdefABCDEF-") == std::string::npos) {
    std::vector<VORVaultItem> items;
    if (FAILED(_index->Items(items))) return E_FAIL;
    // Only the key is lowered, so the match relies on the index holding UUIDs in lower case.
    std::string lower = VORUnicodeString(key).ToLower().str();
    for (const VORVaultItem& candidate : items)
      if (candidate.uuid.compare(0, lower.size(), lower) == 0) take(candidate.id);
  }
  // The name of a workspace file of the item, with or without its extension.
  if (found == 0) {
    std::vector<VORVaultWorkspaceFile> files;
    if (FAILED(_index->WorkspaceFiles(files))) return E_FAIL;
    for (const VORVaultWorkspaceFile& file : files) {
      std::filesystem::path path(file.path);
      if (path.filename().string() == key || path.stem().string() == key) take(file.itemId);
    }
  }
  // An ambiguous key is reported as not found, so the caller never gets an arbitrary one of the
  // candidates.
  if (found == 0 || ambiguous) return S_FALSE;
  return _index->FindItemById(found, item);
}
