// Any bytes as a message catalog file: parsing never crashes or reads out of
// bounds, and every message of a catalog that loads builds with parameters.
#include "VORLoadHooks.h"
#include "VORMsgCatalog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (FAILED(VORPlatformLoad())) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  VORMsgCatalog catalog;
  if (FAILED(catalog.LoadFromText(text, "fuzz"))) {
    // A refused file always says why.
    if (catalog.GetLastError().IsEmpty() || catalog.IsLoaded()) std::abort();
    return 0;
  }
  const VORUnicodeString parameters[] = {"first", "/p2", ""};
  for (const std::string& key : catalog.GetKeys()) {
    VORMsg message = catalog.GetCatalogMsg(key.c_str());
    VORUnicodeString out;
    message.BuildMessage(out, parameters, 3);
    message.BuildMessage(out, nullptr, 0);
    if (message.GetParameterCount() < 0) std::abort();
  }
  return 0;
}
