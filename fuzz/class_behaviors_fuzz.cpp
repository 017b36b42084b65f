// "ClassBehaviors.txt" on any bytes: the input is the deployed file. Every
// host type that maps gives a PDM type whose behaviour is known.
#include "FuzzFolder.h"
#include "VORLoadHooks.h"
#include "VORPdiClassBehaviors.h"
#include "VORPdiServicesLoad.h"
#include "VORSystemServices.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string tablePath;
std::string tableFolder;

void RemoveFiles() {
  std::remove(tablePath.c_str());
  ::rmdir((tableFolder + "/trellan").c_str());
  ::rmdir(tableFolder.c_str());
}

void Check(const VORUnicodeString& hostType) {
  VORUnicodeString type, behavior;
  if (SUCCEEDED(VORPdiGetTrellanTypeFromBRASKType(hostType, type))) {
    if (type.IsEmpty() || FAILED(VORPdiGetClassBehaviorFromTrellanType(type, behavior)) ||
        behavior.IsEmpty())
      __builtin_trap();
  } else if (!type.IsEmpty()) {
    __builtin_trap();
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (FAILED(VORPlatformLoad())) std::abort();
  tableFolder = MakeFuzzFolder("vor_class_behaviors_fuzz");
  std::string trellan = tableFolder + "/trellan";
  if (::mkdir(trellan.c_str(), 0700) != 0) std::abort();
  tablePath = trellan + "/ClassBehaviors.txt";
  std::atexit(&RemoveFiles);
  // Stays set: the platform is not unloaded between inputs.
  VORSetEnv("VORReffilesPath", tableFolder.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(tablePath.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  if (FAILED(VORPdiServicesLoad())) std::abort();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first field of the first line, as written and in other cases.
  std::string first(input.substr(0, input.find(';')));
  Check(first);
  Check(VORUnicodeString(first).StripSpaces().ToUpper());
  for (const char* name : {"VORPart", "vorproduct", "", " "})
    Check(name);
  VORListValVORUnicodeString all;
  if (FAILED(VORPdiGetAllClassBehaviors(all))) __builtin_trap();
  for (int i = 1; i <= all.Size(); ++i)
    if (all.Locate(all[i]) != i) __builtin_trap();
  // A second round reads a table that was not loaded to its end again.
  Check(first);
  VORPdiServicesUnload();
  return 0;
}
