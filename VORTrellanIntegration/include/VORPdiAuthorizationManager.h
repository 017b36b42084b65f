// Which PDM operations a PDM state allows: a fixed table of seven operations
// by five states (0 to 4).
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORUnicodeString.h"

class VOR_EXPORT VORPdiAuthorizationManager : public VORBaseUnknown {
public:
  VORPdiAuthorizationManager() = default;
  VORPdiAuthorizationManager(const VORPdiAuthorizationManager& other) = default;
  VORPdiAuthorizationManager& operator=(const VORPdiAuthorizationManager& other) = default;
  ~VORPdiAuthorizationManager() override;

  // Position of the operation in the table (0 to 6), or -1. Names are
  // compared exactly, case included.
  static int GetOperationIndex(VORUnicodeString operation);
  // 1 when the operation is allowed in the state, else 0 (also for an unknown
  // operation or a state outside 0 to 4).
  static int IsOperationAuthorized(VORUnicodeString operation, int state);

private:
  static const char* const _operationName[7];
  static const int _authorizationForStateAndOperation[5][7];
};
