#include "VORApplication.h"

#include "VORLoadHooks.h"

#include <algorithm>
#include <vector>

namespace {

struct Subscription {
  int id;
  VORBaseUnknown* owner;
  int kind;
  VORApplication::Callback callback;
  void* data;
};

struct ExitHook {
  VORExitFunction function;
  int order;
};

struct ApplicationState {
  VORApplication application;
  std::vector<Subscription> subscriptions;
  std::vector<ExitHook> exitHooks;
  int lastId = 0;
};

ApplicationState& State() {
  static ApplicationState state;
  return state;
}

void Unload() {
  State().subscriptions.clear();
  State().exitHooks.clear();
  State().lastId = 0;
}
VORPlatformHook hook(14, "application", nullptr, &Unload);

} // namespace

VORApplication* VORApplication::MainApplication() {
  return &State().application;
}

HRESULT VORApplication::Subscribe(VORBaseUnknown* owner, int kind, Callback callback, void* data) {
  if (!owner || !callback || kind != IdleNotification) return E_INVALIDARG;
  ApplicationState& state = State();
  state.subscriptions.push_back({++state.lastId, owner, kind, std::move(callback), data});
  return S_OK;
}

// Removes every subscription of the owner for this kind, whatever its callback or data, and
// returns how many went; 0 is not an error.
int VORApplication::RemoveSubscribe(VORBaseUnknown* owner, int kind) {
  auto& subscriptions = State().subscriptions;
  auto removed =
      std::remove_if(subscriptions.begin(), subscriptions.end(),
                     [&](const Subscription& s) { return s.owner == owner && s.kind == kind; });
  int count = static_cast<int>(subscriptions.end() - removed);
  subscriptions.erase(removed, subscriptions.end());
  return count;
}

int VORApplication::CountSubscriptions(int kind) const {
  int count = 0;
  for (const Subscription& s : State().subscriptions)
    if (s.kind == kind) ++count;
  return count;
}

int VORApplication::BecomeIdle() {
  // The ids first: callbacks may change the subscriptions while they run.
  std::vector<int> ids;
  for (const Subscription& s : State().subscriptions)
    if (s.kind == IdleNotification) ids.push_back(s.id);
  int ran = 0;
  for (int id : ids) {
    auto& subscriptions = State().subscriptions;
    auto found = std::find_if(subscriptions.begin(), subscriptions.end(),
                              [id](const Subscription& s) { return s.id == id; });
    if (found == subscriptions.end()) continue;
    Callback callback = found->callback;
    VORBaseUnknown* owner = found->owner;
    void* data = found->data;
    callback(owner, data);
    ++ran;
  }
  return ran;
}

int VORApplication::Exit() {
  std::vector<ExitHook> hooks;
  std::swap(hooks, State().exitHooks);
  std::stable_sort(hooks.begin(), hooks.end(),
                   [](const ExitHook& a, const ExitHook& b) { return a.order < b.order; });
  for (const ExitHook& hook : hooks)
    hook.function();
  return static_cast<int>(hooks.size());
}

HRESULT VORCallOnExit(VORExitFunction function, int order) {
  if (!function) return E_INVALIDARG;
  auto& hooks = State().exitHooks;
  for (const ExitHook& hook : hooks)
    if (hook.function == function) return S_OK;
  hooks.push_back({function, order});
  return S_OK;
}

int VORRemoveCallOnExit(VORExitFunction function) {
  auto& hooks = State().exitHooks;
  auto removed = std::remove_if(hooks.begin(), hooks.end(),
                                [function](const ExitHook& h) { return h.function == function; });
  int count = static_cast<int>(hooks.end() - removed);
  hooks.erase(removed, hooks.end());
  return count;
}
