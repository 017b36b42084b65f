// The registry stand-in on any bytes: the input is a registry export. What it
// accepts can be opened and read, and the client version lookups read it.
#include "VORLoadHooks.h"
#include "VORPdiGetTrellanCodeVersion.h"
#include "VORPdiServicesLoad.h"
#include "VORRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Opens key (below HKEY_LOCAL_MACHINE) and reads value; every key opened is
// closed again.
void Read(std::string_view key, std::string_view value) {
  VORHKEY open = nullptr;
  if (VORRegOpenKeyExW(VORHKeyLocalMachine(), VORToUtf16(key).c_str(), 0, VOR_KEY_READ, &open) !=
      VOR_ERROR_SUCCESS)
    return;
  unsigned long size = 0;
  unsigned long type = 0;
  if (VORRegQueryValueExW(open, VORToUtf16(value).c_str(), nullptr, &type, nullptr, &size) ==
      VOR_ERROR_SUCCESS) {
    std::string buffer(size, '\0');
    unsigned long given = size;
    if (VORRegQueryValueExW(open, VORToUtf16(value).c_str(), nullptr, &type,
                            reinterpret_cast<unsigned char*>(buffer.data()),
                            &given) != VOR_ERROR_SUCCESS ||
        given != size)
      __builtin_trap();
    if (type == VOR_REG_SZ && (size < 2 || size % 2 || buffer[size - 1] || buffer[size - 2]))
      __builtin_trap();
  }
  VORRegCloseKey(open);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (FAILED(VORPlatformLoad())) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  VORRegistry::Clear();
  std::string error;
  if (FAILED(VORRegistry::LoadText(input, "fuzz", &error)) && error.empty()) __builtin_trap();

  // The first header's key (without its root) and the first quoted name.
  std::size_t open = input.find('[');
  std::size_t close = open == std::string_view::npos ? open : input.find(']', open);
  std::string_view key =
      close == std::string_view::npos ? "" : input.substr(open + 1, close - open - 1);
  if (std::size_t slash = key.find('\\'); slash != std::string_view::npos)
    key.remove_prefix(slash + 1);
  std::size_t quote = input.find('"');
  std::size_t end = quote == std::string_view::npos ? quote : input.find('"', quote + 1);
  std::string_view name =
      end == std::string_view::npos ? "" : input.substr(quote + 1, end - quote - 1);
  Read(key, name);
  Read(key, "");
  Read(key, "Version");

  if (FAILED(VORPdiServicesLoad())) std::abort();
  double version = 0;
  int servicePack = 0;
  VORPdiGetTrellanCodeVersionAndSP(version, servicePack);
  VORPdiGetTrellanZEMCodeVersionAndSP(version, servicePack);
  VORPdiGetTrellanCodeVersion(version);
  VORPdiServicesUnload();
  if (VORRegistry::OpenKeys() != 0) __builtin_trap();
  return 0;
}
