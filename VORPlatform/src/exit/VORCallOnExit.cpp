/*
 * Collects functions to run at exit and calls them by ascending order number, equal numbers in the
 * order of registration. The unload hook forgets those still waiting.
 */
#include "VORCallOnExit.h"

#include "VORLoadHooks.h"

#include <algorithm>
#include <vector>

namespace {

struct ExitEntry {
  int order;
  long serial;
  VORExitFunction function;
};

std::vector<ExitEntry>& Entries() {
  static std::vector<ExitEntry> entries;
  return entries;
}
long g_serial = 0;

void Unload() {
  Entries().clear();
  g_serial = 0;
}
VORPlatformHook hook(13, "exit functions", nullptr, &Unload);

} // namespace

HRESULT VORCallOnExit(VORExitFunction function, int order) {
  if (!function) return E_INVALIDARG;
  Entries().push_back({order, g_serial++, function});
  return S_OK;
}

void VORRunExitFunctions() {
  std::vector<ExitEntry>& entries = Entries();
  // The smallest entry is sought afresh each round and erased before its call, so a running
  // function may register another, which takes its place by order.
  while (!entries.empty()) {
    auto next = std::min_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return a.order < b.order || (a.order == b.order && a.serial < b.serial);
    });
    VORExitFunction function = next->function;
    entries.erase(next);
    function();
  }
}

int VORExitFunctionCount() {
  return static_cast<int>(Entries().size());
}
