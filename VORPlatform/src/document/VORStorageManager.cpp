/*
 * Keeps the storage settings of the whole process in one state object: the load mode, the ban on
 * loading, the count of open groups and one manager for each real path. The static methods and
 * free functions here read or change that state, and the unload hook puts it back to its initial
 * values.
 */
#include "VORStorageManager.h"

#include "VORBindParameters.h"
#include "session/VORDocumentLoader.h"
#include "document/VORDocumentModel.h"
#include "VORLoadHooks.h"
#include "VORSystemServices.h"

#include <memory>
#include <unordered_map>

struct VORStorageState {
  int loadMode = 0;
  bool loadProhibited = false;
  int openGroups = 0;
  std::unordered_map<VORUnicodeString, std::unique_ptr<VORStorageManager>> managers;

  static VORStorageManager* NewManager(const VORUnicodeString& path) {
    auto* manager = new VORStorageManager;
    manager->_path = path;
    return manager;
  }
};

namespace {
VORStorageState& State() {
  static VORStorageState state;
  return state;
}
void Unload() {
  VORStorageState& state = State();
  state.loadMode = 0;
  state.loadProhibited = false;
  state.openGroups = 0;
  // Destroys the managers, so pointers handed out by GetStorageManager end here.
  state.managers.clear();
}
VORPlatformHook hook(30, "storage", nullptr, &Unload);
} // namespace

void VORStorageManager::SetLoadMode(int mode) {
  State().loadMode = mode;
}
int VORStorageManager::GetLoadMode() {
  return State().loadMode;
}

VORStorageManager* VORStorageManager::GetStorageManager(const VORUnicodeString& path, int) {
  VORUnicodeString real;
  // The real path is the key, so two spellings that resolve to one file share a manager.
  if (FAILED(VORGetRealPath(path, real)) || real.IsEmpty()) return nullptr;
  VORFileStatus status;
  if (FAILED(VORFileStat(real, &status)) || status.isDirectory || !VORFindDocKind(real))
    return nullptr;
  // Looking up a new path inserts an empty entry, filled on the next line. The checks come first
  // so that refused paths leave no entry. The map keeps ownership.
  auto& manager = State().managers[real];
  if (!manager) manager.reset(VORStorageState::NewManager(real));
  return manager.get();
}

void VORBindParameters::ProhibitLoad() {
  State().loadProhibited = true;
}
void VORBindParameters::ResetDefault() {
  State().loadProhibited = false;
}
bool VORBindParameters::IsLoadProhibited() {
  return State().loadProhibited;
}

void VORStartOpen() {
  // Groups nest by counting: two starts need two ends before VORIsOpenStarted answers E_FAIL.
  ++State().openGroups;
}

HRESULT VOREndOpen() {
  if (State().openGroups <= 0) return E_FAIL;
  --State().openGroups;
  return S_OK;
}

HRESULT VORIsOpenStarted() {
  return State().openGroups > 0 ? S_OK : E_FAIL;
}

HRESULT VORGetIdentifierFromPath(const VORUnicodeString& path, VORUuid& uuid) {
  VORUnicodeString real;
  if (FAILED(VORGetRealPath(path, real)) || real.IsEmpty()) return E_FAIL;
  return VORDocumentLoader::ReadUuid(real, uuid) ? S_OK : E_FAIL;
}
