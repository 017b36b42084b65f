// A vault: its index (VORIVaultIndex) and its stored files (VORIVaultStore).
// A vault folder keeps them in "index.sqlite" and "store/" (docs/vault.md); a
// server vault, given by a postgresql:// address, in the tables of one
// database (VORPgVault.h, docs/team-vault.md).
//
// The vault the PDM side works on is process-wide (SetCurrent); what its index
// knows of workspace files is published to VORPdmVault, through which items
// answer their PDM state and name.
#pragma once

#include "VORExport.h"
#include "VORIVaultStore.h"
#include "VORResult.h"
#include "VORVaultIndex.h"
#include "VORVaultPointers.h"
#include "VORVaultStore.h"

#include <functional>
#include <memory>
#include <string>

class VOR_EXPORT VORVault {
public:
  // Opens a vault folder, making it (and its index) when missing. A vault
  // file "vault.json" in the folder is imported once (ImportOnce); message
  // then says so. busyTimeoutMs: how long a change waits
  // for another run of the tool.
  // A postgresql:// address opens the vault of that database instead; create:
  // a database without a vault gets its tables (else it is refused).
  static HRESULT Open(const std::string& folder, std::unique_ptr<VORVault>& vault,
                      std::string& error, std::string* message = nullptr,
                      int busyTimeoutMs = 30000, bool create = true);

  // Opens an existing vault for reading only: nothing is made or changed (no
  // folder, no index, no import of a vault.json). A folder that cannot be
  // written is read as it stands. A vault whose index is missing or empty
  // while its store holds files is refused, by Open too.
  static HRESULT OpenForReading(const std::string& folder, std::unique_ptr<VORVault>& vault,
                                std::string& error, int busyTimeoutMs = 30000);

  // The vault of the process (null when none); dropped at platform unload.
  // It answers VORPdmVault for the files its index knows.
  static void SetCurrent(std::unique_ptr<VORVault> vault);
  static VORVault* Current();

  // The vault folder, or a server vault's address with any password masked.
  const std::string& Folder() const { return _folder; }
  bool IsServer() const { return _server; }
  VORIVaultIndex& Index() { return *_index; }
  VORIVaultStore& Store() { return *_store; }

  // Imports a vault file (the format of VORPdmVault::LoadFile) in one change:
  // each file becomes an item (its UUID from the entry or the file, its PDM
  // name as part number, its state) known at that workspace path, with no
  // revision yet. Files already known are left as they are. count: the items
  // added.
  HRESULT Import(const std::string& vaultFile, int& count, std::string& error);

  // Imports a vault file unless this index imported that file before
  // (S_FALSE); message says what was imported.
  HRESULT ImportOnce(const std::string& vaultFile, std::string& error,
                     std::string* message = nullptr);

  // Gives VORPdmVault the state and part number of the workspace files the
  // index knows: the table is cleared, and each file's entry is read from the
  // index when an item first asks for it (the current vault is the table's
  // source), so that a run pays for the files it touches, not for the vault.
  HRESULT Publish(std::string& error);

  // The item a workspace file belongs to: by the file's entry, else by its
  // UUID. S_FALSE when the vault does not know it.
  HRESULT FindItemOfFile(const std::string& realPath, const std::string& uuid, VORVaultItem& item,
                         VORVaultWorkspaceFile* file = nullptr);
  // The item named by a part number, a UUID or the path of a workspace file,
  // else by a name the tree shows of it (FindItemByShownName).
  HRESULT FindItem(const std::string& key, VORVaultItem& item);
  // The one item whose UUID starts with key (8 digits or more), else the one
  // item with a workspace file of that name, with or without its extension
  // ("housing.vorpart", "housing"). S_FALSE when no item or several answer.
  HRESULT FindItemByShownName(const std::string& key, VORVaultItem& item);

  // Writes the rows of the pointers of a stored revision (inside a change),
  // read from its file (VORVaultReadPointers): folder is the one their
  // relative targets are read from; resolve answers the item (0: none) and
  // revision a resolved target names. E_FAIL and error when the index fails.
  using LinkResolver =
      std::function<void(const std::string& realPath, long long& itemId, int& revision)>;
  HRESULT RecordLinks(const VORVaultRevision& revision,
                      const std::vector<VORVaultPointer>& pointers, const std::string& folder,
                      const LinkResolver& resolve, std::string& error);

  // An index written before the vault kept the pointers of its revisions and
  // a log of its operations gets both, in one change: the rows of every
  // stored revision's pointers, read from the stored files, and the log's
  // check-ins, read from the revisions (meta "operations since" says from
  // when on the log is whole). What cannot be read (a damaged stored file) is
  // named in meta "links", which is "complete" otherwise. Open calls it.
  HRESULT UpgradeIndex(std::string& error);

  // Part number for a new item: the file's name without extension; when
  // another item has it, the whole file name, then that name with "-2", "-3", ...
  HRESULT NewPartNumber(const std::string& fileName, std::string& partNumber);

  // The index's health check (VORIVaultIndex::CheckHealth), made once for
  // this vault before its first change: a damaged index is refused before
  // anything is written into it. E_FAIL and the index's words.
  HRESULT CheckIndexBeforeChange(std::string& error);

private:
  VORVault(std::string folder, std::unique_ptr<VORIVaultIndex> index,
           std::unique_ptr<VORIVaultStore> store, bool server);
  std::string _folder;
  std::unique_ptr<VORIVaultIndex> _index;
  std::unique_ptr<VORIVaultStore> _store;
  bool _server = false;
  bool _indexChecked = false;
};
