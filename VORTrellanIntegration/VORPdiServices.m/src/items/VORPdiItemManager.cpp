/*
 * Finds, makes and keeps the items of files that are not loaded. Two process-wide tables hold
 * them, one for files present on disk and one for paths recorded as unreachable, with one
 * reference counted for each stored entry. A table lookup first makes or grows its table, resolves
 * the path, answers from the table when it can, and creates and stores a new item when asked to.
 * Descriptor items of the document environment are fetched afresh and go into neither table.
 * Removing one path or everything gives the stored references back.
 */
#include "VORPdiItemManager.h"

#include "VORDocEnvManager.h"
#include "VORIFenwickDocEnv.h"
#include "VORPdiEnvVariableServices.h"
#include "VORPdiItemKinds.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiServicesLoad.h"
#include "VORSystemServices.h"
#include "VORxPDMInternalDescriptor.h"

#include <optional>

VORHashDicVORIDBItemInt* VORPdiItemManager::_DBItemIntHashFD = nullptr;
VORHashDicVORIDBItemInt* VORPdiItemManager::_DBItemIntHashUN = nullptr;

namespace {
// The tables grow by this many entries at a time.
constexpr int kTableStep = 1000;

// Runs ahead of each lookup, since a lookup may end in an insertion. With a dimension of 1000, a
// size of 999 changes nothing, while a size of 1000 leads to a table of 2000 that receives the old
// entries.
HRESULT CheckTableBeforeAddition(VORHashDicVORIDBItemInt*& table) {
  if (!table) {
    table = new VORHashDicVORIDBItemInt(kTableStep);
    return S_OK;
  }
  if (table->Size() >= table->Dimension()) {
    // The stored references move with the entries.
    auto* grown = new VORHashDicVORIDBItemInt(table->Dimension() + kTableStep);
    *grown = *table;
    delete table;
    table = grown;
  }
  return S_OK;
}

// Removes the entry of key and releases its item; true when there was one.
bool RemoveEntry(VORHashDicVORIDBItemInt* table, const VORUnicodeString& key) {
  // DeleteItem comes here for both tables even when just one of them exists.
  if (!table) return false;
  VORIDBItemInt* item = table->Remove(key);
  if (!item) return false;
  // Gives back the reference taken by Insert. The item may die here, so a bare pointer got from
  // Locate must not be used afterwards.
  item->Release();
  return true;
}

void Insert(VORHashDicVORIDBItemInt* table, const VORUnicodeString& key,
            const VORIDBItemInt_var& item) {
  // The reference is counted only when the table reports 0 for the insertion; otherwise the table
  // would owe a release for an entry it did not take.
  if (table->Insert(key, item.get()) == 0) item->AddRef();
}

void DestroyTable(VORHashDicVORIDBItemInt*& table) {
  if (!table) return;
  VORHashDicVORIDBItemInt* doomed = table;
  // The shared pointer is cleared before the releases, so code that they run finds no table
  // instead of one that is half emptied.
  table = nullptr;
  // Cached children of one entry may hold another entry: drop them first so
  // that releasing the table's references frees every item.
  for (const auto& [key, item] : *doomed)
    static_cast<VORIDBItemInt*>(item)->DropCachedReferences();
  for (const auto& [key, item] : *doomed)
    static_cast<VORIDBItemInt*>(item)->Release();
  doomed->RemoveAll();
  delete doomed;
}

// The real path of path and its file name; false when it does not resolve.
bool Resolve(const VORUnicodeString& path, VORUnicodeString& realPath, VORUnicodeString& fileName) {
  if (FAILED(VORGetRealPath(path, realPath, 0)) || realPath.IsEmpty()) return false;
  fileName = VORGetFileName(realPath);
  return true;
}

// Files with the same name share one entry, unless the switch asks for one
// entry per real path.
VORUnicodeString FileDescriptorKey(const VORUnicodeString& realPath,
                                   const VORUnicodeString& fileName) {
  // By default /a/x.ext and /b/x.ext both get the key x.ext, and the later lookup replaces the
  // earlier entry. With the switch on, each keeps an entry of its own.
  return VORPdiEnvVariableServices::RollBackCleanHTDuringCloseDoc() ? realPath : fileName;
}
} // namespace

// Copies bare pointers without AddRef, so afterwards both tables name the same references and only
// one may release them. Growth relies on this: it deletes the old table without releasing its
// items.
VORHashDicVORIDBItemInt& VORHashDicVORIDBItemInt::operator=(const VORHashDicVORIDBItemInt& other) {
  if (this == &other) return *this;
  _dico.RemoveAll();
  for (const auto& [key, item] : other._dico)
    _dico.Insert(key, item);
  return *this;
}

VORPdiItemManager::VORPdiItemManager() {
  // The tables are process-wide: a manager object leaves them as they are.
  VORPdiPerfoInstance timer("VORPdiItemManager", "VORPdiItemManager");
}

// Destroying a manager object empties the shared tables for the whole process, not just for that
// object. The next lookup makes them again.
VORPdiItemManager::~VORPdiItemManager() {
  VORPdiPerfoInstance timer("VORPdiItemManager", "~VORPdiItemManager");
  DeleteAll();
}

HRESULT VORPdiItemManager::CheckHashTableBeforeAdditionFD() {
  VORPdiPerfoInstance timer("VORPdiItemManager", "CheckHashTableBeforeAdditionFD");
  return CheckTableBeforeAddition(_DBItemIntHashFD);
}

HRESULT VORPdiItemManager::CheckHashTableBeforeAdditionUN() {
  VORPdiPerfoInstance timer("VORPdiItemManager", "CheckHashTableBeforeAdditionUN");
  return CheckTableBeforeAddition(_DBItemIntHashUN);
}

HRESULT VORPdiItemManager::GetFileDescriptor(const VORUnicodeString& path, VORIDBItemInt_var& item,
                                             unsigned char create) {
  VORPdiPerfoInstance timer("VORPdiItemManager", "GetFileDescriptor");
  CheckHashTableBeforeAdditionFD();
  VORUnicodeString realPath, fileName;
  if (!_DBItemIntHashFD || !Resolve(path, realPath, fileName) || fileName.IsEmpty()) {
    item = nullptr;
    return E_FAIL;
  }
  VORUnicodeString key = FileDescriptorKey(realPath, fileName);

  // The disk is asked before the table, so an entry whose file has since vanished is dropped
  // rather than answered.
  if (FAILED(VORFileStat(realPath))) {
    RemoveEntry(_DBItemIntHashFD, key);
    item = nullptr;
    return E_FAIL;
  }
  if (VORIDBItemInt* stored = _DBItemIntHashFD->Locate(key)) {
    // The key may be a bare file name, so a hit counts only when the stored item's full path
    // matches too.
    if (stored->GetRealFullName() == realPath) {
      item = stored;
      return S_OK;
    }
    // Another file of the same name took the entry: it is replaced.
    RemoveEntry(_DBItemIntHashFD, key);
  }
  if (create != 1) return S_OK;

  VORPdiPerfoInstance total("VORPdiItemManager", "GetFileDescriptor|_FDCreation_Total");
  std::optional<VORPdiPerfoInstance> perFile;
  // The per-file timer's name is built only while measuring is on; the optional keeps that timer
  // running until the function returns.
  if (VORPdiPerfoManager::IsPerfoMeasureAllowed()) {
    VORUnicodeString name = "GetFileDescriptor|" + fileName + "|Create";
    perFile.emplace("VORPdiItemManager", name.c_str());
  }
  VORxPDMInternalDescriptor* created = nullptr;
  if (FAILED(VORxPDMInternalDescriptor::CreateFileDescriptor(realPath, created)) || !created) {
    item = nullptr;
    return E_FAIL;
  }
  // Takes over the reference that came with the new descriptor, so the early return below gives it
  // back if the descriptor has no item interface.
  VORBaseUnknown_var descriptor = VORBaseUnknown_var::Adopt(created);
  VORIDBItemInt_var newItem(created);
  if (!newItem) {
    item = nullptr;
    return E_FAIL;
  }
  item = newItem;
  // The table counts a reference of its own, so the item outlives the caller's handle.
  Insert(_DBItemIntHashFD, key, newItem);
  return S_OK;
}

HRESULT VORPdiItemManager::GetUnreachable(const VORUnicodeString& path, VORIDBItemInt_var& item,
                                          unsigned char create) {
  VORPdiPerfoInstance timer("VORPdiItemManager", "GetUnreachable");
  CheckHashTableBeforeAdditionUN();
  VORUnicodeString realPath, fileName;
  if (!_DBItemIntHashUN || !Resolve(path, realPath, fileName)) {
    item = nullptr;
    return E_FAIL;
  }
  // A stored item is answered whatever create says; create matters only on a miss. The key is the
  // real path here, whatever the file descriptor switch says.
  if (VORIDBItemInt* stored = _DBItemIntHashUN->Locate(realPath)) {
    item = stored;
    return S_OK;
  }
  if (create != 1) {
    item = nullptr;
    return S_OK;
  }
  VORIDBItemInt_var newItem(new VOREDBItemInt_Unreachable(realPath));
  item = newItem;
  Insert(_DBItemIntHashUN, realPath, newItem);
  return S_OK;
}

HRESULT VORPdiItemManager::GetDocDescriptor(const VORUnicodeString& path, VORIDBItemInt_var& item,
                                            unsigned char create) {
  VORPdiPerfoInstance timer("VORPdiItemManager", "GetDocDescriptor");
  VORUnicodeString realPath, fileName;
  if (!Resolve(path, realPath, fileName)) {
    item = nullptr;
    return E_FAIL;
  }
  VORIDocEnvironment_var environment = VORDocEnvManager::GetEnvironment("Fenwick");
  if (!environment) return E_FAIL;
  // Without creation no descriptor item is produced; a handle the caller
  // passed in is never answered as one.
  if (create != 1) {
    item = nullptr;
    return E_FAIL;
  }

  VORUnicodeString fileType;
  // The type is the text after the last dot: "a.b.ext" gives "ext". A name without a dot, or
  // ending in one, gives no type, hence no identifier and E_FAIL at the end.
  int dot = path.SearchLast(".");
  if (dot >= 0 && dot + 1 < path.GetLength()) fileType = path.SubString(dot + 1);

  VORIDocId_var identifier;
  if (!path.IsEmpty() && !fileType.IsEmpty()) {
    VORIDocId* created = nullptr;
    if (SUCCEEDED(environment->CreateDocId(path, fileType, created)) && created)
      identifier = VORIDocId_var::Adopt(created);
  }
  VORIDBItemInt_var found;
  VORIFenwickDocEnv_var fenwick(environment.get());
  if (fenwick && identifier) {
    VORBaseUnknown* descriptor = nullptr;
    if (SUCCEEDED(fenwick->GetDocDescriptor(identifier.get(), descriptor)) && descriptor) {
      // Holds the descriptor while its item interface is queried, and gives the reference back at
      // the end of the block.
      VORBaseUnknown_var held = VORBaseUnknown_var::Adopt(descriptor);
      found = VORIDBItemInt_var(descriptor);
    }
  }
  item = found;
  return item ? S_OK : E_FAIL;
}

// Forgets a path in both tables. S_FALSE means that there was nothing to remove, E_FAIL that the
// path did not resolve.
HRESULT VORPdiItemManager::DeleteItem(const VORUnicodeString& path) {
  VORPdiPerfoInstance timer("VORPdiItemManager", "DeleteItem");
  if (!_DBItemIntHashFD && !_DBItemIntHashUN) return S_FALSE;
  VORUnicodeString realPath, fileName;
  if (!Resolve(path, realPath, fileName)) return E_FAIL;
  bool removed = RemoveEntry(_DBItemIntHashFD, FileDescriptorKey(realPath, fileName));
  // RemoveEntry stands on the left of the || so that it runs even when the first table had an
  // entry.
  removed = RemoveEntry(_DBItemIntHashUN, realPath) || removed;
  return removed ? S_OK : S_FALSE;
}

void VORPdiItemManager::DeleteAll() {
  VORPdiPerfoInstance timer("VORPdiItemManager", "DeleteAll");
  DestroyTable(_DBItemIntHashFD);
  DestroyTable(_DBItemIntHashUN);
}

// The four counters answer 0 for a table not yet made or already destroyed, and never make one.
int VORPdiItemManager::FileDescriptorTableDimension() {
  return _DBItemIntHashFD ? _DBItemIntHashFD->Dimension() : 0;
}
int VORPdiItemManager::FileDescriptorTableSize() {
  return _DBItemIntHashFD ? _DBItemIntHashFD->Size() : 0;
}
int VORPdiItemManager::UnreachableTableDimension() {
  return _DBItemIntHashUN ? _DBItemIntHashUN->Dimension() : 0;
}
int VORPdiItemManager::UnreachableTableSize() {
  return _DBItemIntHashUN ? _DBItemIntHashUN->Size() : 0;
}

namespace {
// Nothing to do at load: the tables are made by the first lookup.
void LoadItemManager() {}
void UnloadItemManager() {
  VORPdiItemManager::DeleteAll();
}
VORPdiServicesHook hook(60, "item manager", &LoadItemManager, &UnloadItemManager);
} // namespace
