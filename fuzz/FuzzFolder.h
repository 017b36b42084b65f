// Folders for the files a fuzz target writes per input.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

// A folder of its own for the files written per input: in memory when the
// system has a memory file system (writing them dominates otherwise).
inline std::string MakeFuzzFolder(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
  std::string folder = base + "/" + name + ".XXXXXX";
  if (!::mkdtemp(folder.data())) std::abort();
  return folder;
}

// The folder of a target that writes its files in one folder for every input:
// made on the first call, the same afterwards.
inline const std::string& TargetFolder(const char* name) {
  static const std::string folder = MakeFuzzFolder(name);
  return folder;
}
