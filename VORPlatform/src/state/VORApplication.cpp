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

struct ApplicationState {
  VORApplication application;
  std::vector<Subscription> subscriptions;
  int lastId = 0;
  bool idle = false; // an idle time is under way
};

ApplicationState& State() {
  static ApplicationState state;
  return state;
}

void Unload() {
  State().subscriptions.clear();
  State().lastId = 0;
  State().idle = false;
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
  // A callback that makes the application idle again is already in an idle
  // time: it runs nobody (else the first callback would call itself for ever).
  if (State().idle) return 0;
  struct Idle {
    Idle() { State().idle = true; }
    ~Idle() { State().idle = false; }
  } idle;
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
