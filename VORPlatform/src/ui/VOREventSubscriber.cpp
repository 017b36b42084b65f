/*
 * Keeps a process-wide list of callbacks, each tying a subscriber to a publisher address and an
 * event name. Adding appends an entry and returns its id; dispatching collects the ids that match
 * and calls their functions in the order they were added. Entries leave by id, by subscriber, by
 * publisher, or together at unload. The list is shared without a lock, so calls must not overlap
 * across threads.
 */
#include "VOREventSubscriber.h"

#include "VORLoadHooks.h"
#include "VORSessionChanges.h"

#include <string>
#include <vector>

namespace {

struct Subscription {
  VORCallback id;
  VOREventSubscriber* subscriber;
  const void* publisher;
  std::string event;
  VORCallbackFunction function;
  VORSubscriberData data;
};

struct Registry {
  std::vector<Subscription> subscriptions;
  VORCallback lastId = 0;
};

// Never destroyed: subscribers that die late at exit still find it.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

void Unload() {
  // The id counter starts over together with the list. The registry object itself stays, so later
  // calls find an empty list.
  TheRegistry() = Registry();
}
VORPlatformHook hook(12, "callbacks", nullptr, &Unload);

// Since erase returns the element after the removed one, the iterator is advanced only when
// nothing was erased. The remaining entries keep their order, which is also the order of dispatch.
template <class Predicate> int RemoveIf(Predicate predicate) {
  auto& subs = TheRegistry().subscriptions;
  int removed = 0;
  for (auto it = subs.begin(); it != subs.end();) {
    if (predicate(*it)) {
      it = subs.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

} // namespace

VOREventSubscriber::~VOREventSubscriber() {
  RemoveIf([this](const Subscription& s) { return s.subscriber == this; });
}

VORCallback VORAddCallbackFunction(VOREventSubscriber* subscriber, const void* publisher,
                                   VORCallbackEvent event, VORCallbackFunction function,
                                   VORSubscriberData data) {
  if (!subscriber || !publisher || !event || !*event || !function) return 0;
  Registry& registry = TheRegistry();
  // Counted up before use, so the first id is 1 and 0 stays free to mean that nothing was added.
  VORCallback id = ++registry.lastId;
  registry.subscriptions.push_back(
      Subscription{id, subscriber, publisher, event, std::move(function), data});
  return id;
}

int RemoveCallbacksOn(VOREventSubscriber* subscriber, const void* publisher, VORCallbackEvent event,
                      VORSubscriberData data) {
  if (!subscriber) return 0;
  // The data must match exactly: nullptr finds entries added with null data, not entries with any
  // data. A null event, in contrast, matches every event name.
  return RemoveIf([&](const Subscription& s) {
    return s.subscriber == subscriber && s.publisher == publisher && s.data == data &&
           (!event || s.event == event);
  });
}

void RemoveSubscriberCallbacks(VORCallback callback) {
  RemoveIf([callback](const Subscription& s) { return s.id == callback; });
}

int VORDispatchCallbacks(const void* publisher, VORCallbackEvent event,
                         VORNotification* notification) {
  VORNoteSessionChange();
  return VORDispatchCallbacksAs(publisher, const_cast<void*>(publisher), event, notification);
}

// Returns how many handlers ran. With matching ids 3, 5 and 8, if handler 3 removes 5 and adds 9,
// then 3 and 8 run and the result is 2; 9 waits for the next dispatch.
int VORDispatchCallbacksAs(const void* publisher, void* sender, VORCallbackEvent event,
                           VORNotification* notification) {
  VORNoteSessionChange();
  if (!publisher || !event) return 0;
  // The ids first: handlers may change the registry while they run.
  std::vector<VORCallback> ids;
  for (const Subscription& s : TheRegistry().subscriptions)
    if (s.publisher == publisher && s.event == event) ids.push_back(s.id);
  int called = 0;
  for (VORCallback id : ids) {
    // Looked up again for each id, because a pointer into the vector would dangle once a handler
    // adds or removes an entry.
    const Subscription* found = nullptr;
    for (const Subscription& s : TheRegistry().subscriptions)
      if (s.id == id) {
        found = &s;
        break;
      }
    if (!found) continue;
    // A copy: the handler may remove its own subscription.
    VORCallbackFunction function = found->function;
    VORSubscriberData data = found->data;
    function(event, sender, notification, data, id);
    ++called;
  }
  return called;
}

void VORRemoveCallbacksOfPublisher(const void* publisher) {
  RemoveIf([publisher](const Subscription& s) { return s.publisher == publisher; });
}

int VORCountCallbacks(const VOREventSubscriber* subscriber) {
  int count = 0;
  for (const Subscription& s : TheRegistry().subscriptions)
    if (s.subscriber == subscriber) ++count;
  return count;
}

int VORCountCallbacksOn(const void* publisher, VORCallbackEvent event) {
  int count = 0;
  for (const Subscription& s : TheRegistry().subscriptions)
    if (s.publisher == publisher && (!event || s.event == event)) ++count;
  return count;
}
