// Every library test runs between a platform and library load and their
// unload, so no test sees another's process-wide state.
#pragma once

#include "VORHostTestFixture.h"
#include "VORPdiServicesLoad.h"

class VORTest : public VORHostTest {
protected:
  void SetUp() override;
  void TearDown() override;
};
