// The host's progress object and its exit functions.
#include "VORCallOnExit.h"
#include "VORProgressTaskUI.h"
#include "VORHostTestFixture.h"

#include <string>
#include <vector>

namespace {

using ProgressTest = VORHostTest;

TEST_F(ProgressTest, ValuesStayInTheRangeAndTheObserverSeesEveryChange) {
  std::vector<std::string> seen;
  // Each call adds one "value/max comment" entry, so the list compared below shows both which
  // calls notify and what the object held at that moment.
  VORProgressTask progress([&](const VORProgressTask& p) {
    seen.push_back(std::to_string(p.Value()) + "/" + std::to_string(p.Max()) + " " +
                   p.Comment().str());
  });
  EXPECT_EQ(progress.Max(), 100);
  EXPECT_EQ(progress.SetRange(0, 4), S_OK);
  // A range that ends before it starts is rejected. It leaves no entry in the list, and 0 to 4
  // stays in force, which is why 3 gives 0.75 below.
  EXPECT_EQ(progress.SetRange(5, 4), E_INVALIDARG);
  EXPECT_EQ(progress.SetComment("Saving a"), S_OK);
  EXPECT_EQ(progress.SetProgress(3), S_OK);
  EXPECT_DOUBLE_EQ(progress.Fraction(), 0.75);
  // 9 lies above the maximum of 4, so the value becomes 4, and the call still succeeds.
  EXPECT_EQ(progress.SetProgress(9), S_OK);
  EXPECT_EQ(progress.Value(), 4);
  // Shrinking the range pulls the value from 4 to 2 within the same change: the observer gets one
  // "2/2" entry, not one for the range and one for the value.
  EXPECT_EQ(progress.SetRange(0, 2), S_OK);
  EXPECT_EQ(progress.Value(), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"0/4 ", "0/4 Saving a", "3/4 Saving a", "4/4 Saving a",
                                            "2/2 Saving a"}));
  EXPECT_EQ(progress.Steps().size(), 5u);
}

std::vector<std::string> g_calls;
int First() {
  g_calls.push_back("first");
  return 0;
}
int Second() {
  g_calls.push_back("second");
  // Registered while the exit runs: still called.
  VORCallOnExit(&First, 0);
  return 0;
}
int Third() {
  g_calls.push_back("third");
  return 0;
}

TEST_F(ProgressTest, ExitFunctionsRunOnceByOrderThenRegistration) {
  g_calls.clear();
  EXPECT_EQ(VORCallOnExit(nullptr, 1), E_INVALIDARG);
  // Lower numbers run first and equal numbers run in registration order, so Second precedes First
  // at 3 and Third comes last at 5. The First that Second adds with 0 during the run also lands
  // before Third.
  ASSERT_EQ(VORCallOnExit(&Third, 5), S_OK);
  ASSERT_EQ(VORCallOnExit(&Second, 3), S_OK);
  ASSERT_EQ(VORCallOnExit(&First, 3), S_OK);
  EXPECT_EQ(VORExitFunctionCount(), 3);
  VORRunExitFunctions();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"second", "first", "first", "third"}));
  EXPECT_EQ(VORExitFunctionCount(), 0);
  VORRunExitFunctions();
  EXPECT_EQ(g_calls.size(), 4u);
  // Platform unload forgets what is registered without calling it.
  ASSERT_EQ(VORCallOnExit(&Third, 1), S_OK);
  VORPlatformUnload();
  // The platform is loaded again before the count is asked, so the zero shows that Third's
  // registration did not survive the unload.
  ASSERT_EQ(VORPlatformLoad(), S_OK);
  EXPECT_EQ(VORExitFunctionCount(), 0);
  EXPECT_EQ(g_calls.size(), 4u);
}

} // namespace
