// Process-wide flags and lists that the PDM side sets around check-in,
// check-out and undo of check-out. All flags are 0 and all lists empty when
// the library is loaded.
#pragma once

#include "VORExport.h"

#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VOR_EXPORT VORPdiOperationAndOptionsManager {
public:
  virtual ~VORPdiOperationAndOptionsManager();

  // Keep the check-out during check-in: stored as 1 for any non-zero value.
  static void SetKeepCO(int keep);
  static int GetKeepCO();
  static HRESULT GetKeepCO(int& keep);

  // Keep the local copy during check-in: stored as 1 for any non-zero value.
  static void SetKeepLocCopy(int keep);
  static int GetKeepLocCopy();
  static HRESULT GetKeepLocCopy(int& keep);

  // Mapping to do after a check-out or release: stored as given.
  static void SetMapTodoAfterCORelease(int value);
  static int GetMapTodoAfterCORelease();

  static void SetUndoCheckOutIsPending();
  static void ResetUndoCheckOutValue();
  static int AmIInUndoCheckOutOperation();

  // Empties the four lists below.
  static void EmptyLists();

  // Kept for the integration's other modules.
  static int _launchedFromBRASK;
  static VORListValVORUnicodeString filesToUpdateMapping;
  static VORListValVORUnicodeString filesCheckedIn;
  static VORRawCollint listKeepCO;
  static VORRawCollint listKeepLocFile;

private:
  VORPdiOperationAndOptionsManager() = default;
  friend struct VORPdiOperationAndOptionsManagerReset;

  static int _IsKeepCheckOutOptionActiveDuringCheckIn;
  static int _IsKeepLocalFileActiveDuringCheckIn;
  static int _IsThereMapToDoAfterOperationCheckOutRelease;
  static int _pendingUndoCheckOut;
};
