// The authorisation table, read back through the two static queries.
#include "VORPdiAuthorizationManager.h"
#include "VORTestFixture.h"

namespace {

// Checks the authorisation queries against a full copy of the table, for seven operations and five
// states. An operation name is first turned into its column index, and the state selects the row;
// an unknown name or a state outside 0 to 4 means not authorised.
class AuthorizationTest : public VORTest {};

TEST_F(AuthorizationTest, EveryStateAndOperationAnswersItsTableValue) {
  const char* operations[] = {"APPROVE",      "NEWRELEASE", "CHECKIN",     "CHECKOUT",
                              "REGISTRATION", "FREEZE",     "UNDOCHECKOUT"};
  // Rows are states 0 to 4, columns follow the operations above. CHECKIN is column 2, so it is
  // allowed in states 0 and 2.
  const int allowed[5][7] = {
      {1, 0, 1, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0, 0}, {1, 0, 1, 0, 0, 0, 1},
      {0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 0},
  };
  for (int op = 0; op < 7; ++op) {
    EXPECT_EQ(VORPdiAuthorizationManager::GetOperationIndex(operations[op]), op);
    // Goes one step past both ends of the table, where the answer must be 0.
    for (int state = -1; state <= 5; ++state) {
      SCOPED_TRACE(std::string(operations[op]) + " in state " + std::to_string(state));
      int expected = state >= 0 && state <= 4 ? allowed[state][op] : 0;
      EXPECT_EQ(VORPdiAuthorizationManager::IsOperationAuthorized(operations[op], state), expected);
    }
  }
}

TEST_F(AuthorizationTest, NamesMustMatchExactly) {
  const char* unknown[] = {"checkin", "CheckIn", "CHECKIN ", " CHECKIN", "", "CHECK", "DELETE"};
  for (const char* name : unknown) {
    SCOPED_TRACE(name);
    EXPECT_EQ(VORPdiAuthorizationManager::GetOperationIndex(name), -1);
    for (int state = 0; state <= 4; ++state)
      EXPECT_EQ(VORPdiAuthorizationManager::IsOperationAuthorized(name, state), 0);
  }
  EXPECT_EQ(VORPdiAuthorizationManager::IsOperationAuthorized("CHECKIN", 0), 1);
  // The smallest int, written as a subtraction because 2147483648 itself does not fit an int.
  EXPECT_EQ(VORPdiAuthorizationManager::IsOperationAuthorized("CHECKIN", -2147483647 - 1), 0);
}

} // namespace
