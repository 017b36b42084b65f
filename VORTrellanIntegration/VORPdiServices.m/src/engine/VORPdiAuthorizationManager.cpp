/*
 * Decides from a fixed table whether an operation is allowed in a PDM state. The operation's name
 * is turned into a column, the state selects the row, and an unknown name or state is refused.
 */
#include "VORPdiAuthorizationManager.h"

#include <cstring>

const char* const VORPdiAuthorizationManager::_operationName[7] = {
    "APPROVE", "NEWRELEASE", "CHECKIN", "CHECKOUT", "REGISTRATION", "FREEZE", "UNDOCHECKOUT"};

// Rows: PDM states 0 to 4; columns: the operations above.
const int VORPdiAuthorizationManager::_authorizationForStateAndOperation[5][7] = {
    {1, 0, 1, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0, 0}, {1, 0, 1, 0, 0, 0, 1},
    {0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 0},
};

VORPdiAuthorizationManager::~VORPdiAuthorizationManager() = default;

int VORPdiAuthorizationManager::GetOperationIndex(VORUnicodeString operation) {
  const std::string& name = operation.str();
  for (int i = 0; i < 7; ++i)
    if (name == _operationName[i]) return i;
  return -1;
}

int VORPdiAuthorizationManager::IsOperationAuthorized(VORUnicodeString operation, int state) {
  if (state < 0 || state > 4) return 0;
  int index = GetOperationIndex(std::move(operation));
  if (index < 0) return 0;
  // CHECKOUT is column 3: state 1 holds 1 there and allows it, state 0 holds 0 and refuses.
  return _authorizationForStateAndOperation[state][index];
}
