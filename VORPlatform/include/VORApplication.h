// The host application's event loop, as far as the library sees it: idle
// notifications (the exit functions are VORCallOnExit.h's). Nothing runs by
// itself: the tools and tests call BecomeIdle when the work of an event is
// done.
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
  // does not run). Answers how many ran; 0 when called from an idle callback.
  int BecomeIdle();
};
