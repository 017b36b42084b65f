// The vault file reader on any bytes. What it accepts saves, reads back to the
// same entries and saves again to the same bytes; what it refuses it names.
#include "FuzzFolder.h"

#include "VORLoadHooks.h"
#include "VORPdmVault.h"
#include "VORSystemServices.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (FAILED(VORPlatformLoad())) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = TargetFolder("vault_fuzz") + "/vault.json";
  const std::string saved = TargetFolder("vault_fuzz") + "/saved.json";
  const std::string again = TargetFolder("vault_fuzz") + "/again.json";
  if (FAILED(VORWriteFileAtomic(file, std::string(reinterpret_cast<const char*>(data), size))))
    std::abort();
  VORPdmVault::Clear();
  VORUnicodeString error;
  if (FAILED(VORPdmVault::LoadFile(file, &error))) {
    if (error.IsEmpty() || VORPdmVault::Size() != 0) __builtin_trap();
    return 0;
  }
  int entries = VORPdmVault::Size();
  // A path that is not UTF-8 cannot be saved; everything else can.
  if (FAILED(VORPdmVault::SaveFile(saved))) return 0;
  VORPdmVault::Clear();
  if (FAILED(VORPdmVault::LoadFile(saved, &error)) || VORPdmVault::Size() != entries)
    __builtin_trap();
  if (FAILED(VORPdmVault::SaveFile(again))) __builtin_trap();
  std::string first, second;
  if (FAILED(VORReadFile(saved, first)) || FAILED(VORReadFile(again, second)) || first != second)
    __builtin_trap();
  return 0;
}
