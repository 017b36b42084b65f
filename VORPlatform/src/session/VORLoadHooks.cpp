#include "VORLoadHooks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void VORHookList::Add(int order, const char* name, VORHookFunction load, VORHookFunction unload) {
  if (_count == _capacity) {
    int capacity = _capacity ? _capacity * 2 : 32;
    auto* hooks = static_cast<Hook*>(std::realloc(_hooks, sizeof(Hook) * capacity));
    if (!hooks) std::abort();
    _hooks = hooks;
    _capacity = capacity;
  }
  _hooks[_count++] = Hook{order, name, load, unload};
  // Stable: hooks of equal order keep their registration order.
  std::stable_sort(_hooks, _hooks + _count, [](const Hook& a, const Hook& b) {
    return a.order < b.order || (a.order == b.order && std::strcmp(a.name, b.name) < 0);
  });
}

void VORHookList::RunLoad() {
  if (_loaded) return;
  _loaded = true;
  for (int i = 0; i < _count; ++i)
    if (_hooks[i].load) _hooks[i].load();
}

void VORHookList::RunUnload() {
  if (!_loaded) return;
  for (int i = _count - 1; i >= 0; --i)
    if (_hooks[i].unload) _hooks[i].unload();
  _loaded = false;
}

// Plain storage that needs no constructor, so that hooks registered from other
// files' static initialisers never see it unconstructed.
VORHookList& VORPlatformHooks() {
  static VORHookList hooks;
  return hooks;
}

HRESULT VORPlatformLoad() {
  VORPlatformHooks().RunLoad();
  return S_OK;
}

void VORPlatformUnload() {
  VORPlatformHooks().RunUnload();
}
