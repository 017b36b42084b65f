// A synthetic workspace for the structure benchmark: a root product document
// whose instances place sub-products, each sub-product placing instances of
// parts shared across the whole workspace, with a few links between
// documents. Most sub-products are documents of their own; every tenth is a
// component defined inside the root document.
#pragma once

#include <filesystem>
#include <string>

struct VORBenchWorkspace {
  std::filesystem::path folder;
  std::filesystem::path root;   // the root product document
  int instances = 0;            // product instances in the whole structure
  int subProducts = 0;          // sub-products placed in the root
  int componentSubProducts = 0; // of which components inside the root document
  int instancesPerSubProduct = 0;
  int parts = 0;    // part documents
  int inactive = 0; // inactive part instances
  int links = 0;    // document links
  int files = 0;    // files written
};

// Writes a workspace of `instances` instances (a multiple of 100, at least
// 100) into folder, which is created and must be empty. False with a message
// naming the problem.
bool VORBenchWriteWorkspace(const std::filesystem::path& folder, int instances,
                            VORBenchWorkspace& workspace, std::string& error);
