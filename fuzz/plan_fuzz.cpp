// The plan file reader on any bytes, in a folder with the files a plan names:
// parts, a revision, a folder and a FIFO named like parts, a symbolic and a
// hard link inside, and a symbolic link that leads out. What it accepts stays
// inside the folder and in range, and names each file once; what it refuses it
// names, and leaves no entry behind.
#include "FuzzFolder.h"

#include "VORLoadHooks.h"
#include "VORPdiFileOperation.h"
#include "VORSystemServices.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    std::string root = MakeFuzzFolder("plan_fuzz");
    std::string ws = root + "/ws";
    fs::create_directories(ws + "/rev");
    fs::create_directories(ws + "/dir.vorpart");
    for (const char* name : {"/p.vorpart", "/q.vorpart", "/rev/p2.vorpart", "/rev/p2.vorproduct",
                             "/top.vorproduct", "/../outside.vorpart"})
      if (FAILED(VORWriteFileAtomic(ws + name, "{}"))) std::abort();
    fs::create_symlink("p.vorpart", ws + "/alias.vorpart");
    fs::create_symlink(root + "/outside.vorpart", ws + "/link.vorpart");
    fs::create_symlink(root, ws + "/up");
    fs::create_hard_link(ws + "/q.vorpart", ws + "/hard.vorpart");
    if (::mkfifo((ws + "/fifo.vorpart").c_str(), 0600) != 0) std::abort();
    return fs::canonical(ws).string();
  }();
  return folder;
}

bool Inside(const VORUnicodeString& path) {
  const std::string& folder = Folder();
  const std::string text = path.str();
  return text.size() > folder.size() + 1 && text.compare(0, folder.size(), folder) == 0 &&
         text[folder.size()] == '/';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (FAILED(VORPlatformLoad())) std::abort();
  Folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string planPath = Folder() + "/plan.json";
  if (FAILED(VORWriteFileAtomic(planPath, std::string(reinterpret_cast<const char*>(data), size))))
    std::abort();
  VORPdiFileOperationPlan plan;
  std::string error;
  if (FAILED(VORPdiReadFileOperationPlan(planPath, plan, error))) {
    if (error.compare(0, planPath.size() + 2, planPath + ": ") != 0 ||
        error.size() <= planPath.size() + 2 || !plan.entries.empty())
      __builtin_trap();
    return 0;
  }
  if (!error.empty() || plan.folder.str() != Folder()) __builtin_trap();
  std::set<std::string> files;
  for (const VORPdiFileOperationEntry& entry : plan.entries) {
    if (entry.move < 0 || entry.move > 3 || entry.access < 0 || entry.access > 2) __builtin_trap();
    if (!Inside(entry.path) || !files.insert(entry.path.str()).second) __builtin_trap();
    if (entry.move == 1) {
      if (!Inside(entry.revision)) __builtin_trap();
      if (!entry.destination.IsEmpty() &&
          (!Inside(entry.destination) || !files.insert(entry.destination.str()).second))
        __builtin_trap();
    } else if (!entry.revision.IsEmpty() || !entry.destination.IsEmpty()) {
      __builtin_trap();
    }
  }
  return 0;
}
