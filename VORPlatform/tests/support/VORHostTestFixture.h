// Every host test runs between a platform load and its unload, so no test
// sees another's process-wide state.
#pragma once

#include "VORLoadHooks.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

class VORHostTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh, empty folder for this test, removed at tear-down.
  const std::filesystem::path& Workspace();
  // Writes text to a file under the workspace (folders created) and answers its path.
  std::filesystem::path WriteFile(const std::string& relative, const std::string& text);
  // Makes the workspace's "reffiles" folder (with its "msgcatalog" folder) the
  // first searched for reference files, before the project's.
  void UseOwnReffiles();

private:
  std::filesystem::path _workspace;
};
