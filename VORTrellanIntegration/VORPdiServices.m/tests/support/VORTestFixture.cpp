/*
 * Nests the library's load and unload inside the platform's.
 */
#include "VORTestFixture.h"

void VORTest::SetUp() {
  VORHostTest::SetUp();
  // Failure here skips the test body, not TearDown.
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
}

void VORTest::TearDown() {
  VORPdiServicesUnload();
  VORHostTest::TearDown();
}
