/*
 * Keeps the flags and lists of file operations as static members, so that one copy serves the
 * whole process and each caller sees what another has set. Setters and getters pass the flags
 * through; the lists are merely created and emptied here. A flag keeps its value until the next
 * setter call or until VORPdiOperationAndOptionsManagerReset puts all of them back to 0, which the
 * hook registers for both load and unload.
 */
#include "VORPdiEventNotification.h"
#include "VORPdiOperationAndOptionsManager.h"
#include "VORPdiServicesLoad.h"

int VORPdiOperationAndOptionsManager::_launchedFromBRASK = 0;
VORListValVORUnicodeString VORPdiOperationAndOptionsManager::filesToUpdateMapping;
VORListValVORUnicodeString VORPdiOperationAndOptionsManager::filesCheckedIn;
VORRawCollint VORPdiOperationAndOptionsManager::listKeepCO;
VORRawCollint VORPdiOperationAndOptionsManager::listKeepLocFile;
int VORPdiOperationAndOptionsManager::_IsKeepCheckOutOptionActiveDuringCheckIn = 0;
int VORPdiOperationAndOptionsManager::_IsKeepLocalFileActiveDuringCheckIn = 0;
int VORPdiOperationAndOptionsManager::_IsThereMapToDoAfterOperationCheckOutRelease = 0;
int VORPdiOperationAndOptionsManager::_pendingUndoCheckOut = 0;

VORPdiOperationAndOptionsManager::~VORPdiOperationAndOptionsManager() = default;

// Any non-zero argument is stored as 1, so SetKeepCO(5) reads back as 1 and a comparison with 1
// holds.
void VORPdiOperationAndOptionsManager::SetKeepCO(int keep) {
  _IsKeepCheckOutOptionActiveDuringCheckIn = keep ? 1 : 0;
}
int VORPdiOperationAndOptionsManager::GetKeepCO() {
  return _IsKeepCheckOutOptionActiveDuringCheckIn;
}
HRESULT VORPdiOperationAndOptionsManager::GetKeepCO(int& keep) {
  keep = _IsKeepCheckOutOptionActiveDuringCheckIn;
  return S_OK;
}

void VORPdiOperationAndOptionsManager::SetKeepLocCopy(int keep) {
  _IsKeepLocalFileActiveDuringCheckIn = keep ? 1 : 0;
}
int VORPdiOperationAndOptionsManager::GetKeepLocCopy() {
  return _IsKeepLocalFileActiveDuringCheckIn;
}
HRESULT VORPdiOperationAndOptionsManager::GetKeepLocCopy(int& keep) {
  keep = _IsKeepLocalFileActiveDuringCheckIn;
  return S_OK;
}

// Unlike the two keep setters this stores the value unchanged: 3 reads back as 3.
void VORPdiOperationAndOptionsManager::SetMapTodoAfterCORelease(int value) {
  _IsThereMapToDoAfterOperationCheckOutRelease = value;
}
int VORPdiOperationAndOptionsManager::GetMapTodoAfterCORelease() {
  return _IsThereMapToDoAfterOperationCheckOutRelease;
}

// A flag, not a counter: two calls here are undone by a single ResetUndoCheckOutValue.
void VORPdiOperationAndOptionsManager::SetUndoCheckOutIsPending() {
  _pendingUndoCheckOut = 1;
}
void VORPdiOperationAndOptionsManager::ResetUndoCheckOutValue() {
  _pendingUndoCheckOut = 0;
}
int VORPdiOperationAndOptionsManager::AmIInUndoCheckOutOperation() {
  return _pendingUndoCheckOut;
}

// Empties the four lists and leaves the flags alone; Reset has to clear those itself.
void VORPdiOperationAndOptionsManager::EmptyLists() {
  if (filesToUpdateMapping.Size()) filesToUpdateMapping.RemoveAll();
  if (filesCheckedIn.Size()) filesCheckedIn.RemoveAll();
  if (listKeepCO.Size()) listKeepCO.RemoveAll();
  if (listKeepLocFile.Size()) listKeepLocFile.RemoveAll();
}

struct VORPdiOperationAndOptionsManagerReset {
  static void Reset() {
    using M = VORPdiOperationAndOptionsManager;
    M::_launchedFromBRASK = 0;
    M::_IsKeepCheckOutOptionActiveDuringCheckIn = 0;
    M::_IsKeepLocalFileActiveDuringCheckIn = 0;
    M::_IsThereMapToDoAfterOperationCheckOutRelease = 0;
    M::_pendingUndoCheckOut = 0;
    M::EmptyLists();
  }
};

namespace {
void LoadFlags() {
  VORPdiOperationAndOptionsManagerReset::Reset();
}
void UnloadFlags() {
  VORPdiOperationAndOptionsManagerReset::Reset();
}
VORPdiServicesHook hook(50, "operation and options flags", &LoadFlags, &UnloadFlags);
} // namespace

// Clears the pointer; the body makes no delete or release call of its own on the document.
VORPdiEventNotification::~VORPdiEventNotification() {
  _document = nullptr;
}
