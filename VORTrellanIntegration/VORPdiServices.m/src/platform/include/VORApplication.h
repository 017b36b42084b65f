// The host application's event loop, as far as the library sees it: idle
// notifications and exit hooks. Nothing runs by itself: the tools and tests
// call BecomeIdle when the work of an event is done and Exit when the
// application closes.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORResult.h"

#include <functional>

class VOR_EXPORT VORApplication {
public:
  // Notification kinds.
  static constexpr int IdleNotification = 2;
  using Callback = std::function<void(VORBaseUnknown* owner, void* data)>;

  // The application (there is always one while the platform is loaded).
  static VORApplication* MainApplication();

  // Subscribes owner to a notification kind: callback runs each time the
  // application becomes idle until the subscription is removed. 0;
  // E_INVALIDARG for a null owner or callback or an unknown kind. The owner
  // is not referenced: it removes its subscriptions before it dies.
  HRESULT Subscribe(VORBaseUnknown* owner, int kind, Callback callback, void* data = nullptr);
  // Removes owner's subscriptions of that kind; answers how many.
  int RemoveSubscribe(VORBaseUnknown* owner, int kind);
  int CountSubscriptions(int kind) const;

  // The event loop becomes idle: every idle subscription that is pending now
  // runs once, in subscription order (one removed by an earlier callback
  // does not run). Answers how many ran.
  int BecomeIdle();
  // The application exits: the exit functions run by ascending order (in
  // registration order within an order), each once, and are forgotten.
  // Answers how many ran.
  int Exit();
};

// Exit hooks: function runs when the application exits.
using VORExitFunction = int (*)();
// 0; E_INVALIDARG for a null function. A function registered again keeps its
// first registration.
VOR_EXPORT HRESULT VORCallOnExit(VORExitFunction function, int order);
// Forgets a registration (a library that unloads before the exit); answers
// how many were removed.
VOR_EXPORT int VORRemoveCallOnExit(VORExitFunction function);
