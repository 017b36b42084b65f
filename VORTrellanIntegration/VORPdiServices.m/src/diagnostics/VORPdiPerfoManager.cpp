/*
 * Keeps the registry of performance timers, each found by category and name, and switches
 * measuring on and off. Three parallel linked lists hold the categories, their name lists and
 * their timer lists: the same position in each belongs together, and likewise for names and timers
 * within a category. A hash index over the same timers answers repeated lookups. Start empties the
 * registry, subscribes to the document events and starts the whole-operation timer; Stop ends that
 * timer but keeps the registry, so that the results can be reported afterwards.
 */
#include "VORPdiPerfoManager.h"

#include "VORPdiServicesLoad.h"
#include "diagnostics/VORPdiPerfoDocEvents.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <unordered_map>

namespace {

// VORPdiPerfoReport.cpp finds the totals by comparing with its own copies of these two texts, so
// change them together.
constexpr const char* kTotalCategory = "TOTAL";
constexpr const char* kTotalName = "*** Whole Operation ***";

using listItem = VORPdiPerfoManager::listItem;

// The caller owns the copy and must release it with free, since it comes from malloc. Null when
// there is no memory.
char* CopyString(const char* text) {
  size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

// Puts a node at the front of a list; null when it cannot be allocated.
listItem* PushFront(listItem*& head, void* payload) {
  auto* node = new (std::nothrow) listItem{payload, head};
  if (node) head = node;
  return node;
}

// 1-based position of the string in a list of strings, 0 when absent.
int Locate(const listItem* head, const char* text) {
  int position = 1;
  for (const listItem* node = head; node; node = node->next, ++position)
    if (node->payload && std::strcmp(static_cast<const char*>(node->payload), text) == 0)
      return position;
  return 0;
}

// Counts from 1, like Locate, so a position found in one list can be looked up in its parallel
// list. Null when the list is too short.
listItem* At(listItem* head, int position) {
  for (int i = 1; head && i < position; ++i)
    head = head->next;
  return head;
}

void FreeNodes(listItem* head) {
  while (head) {
    listItem* next = head->next;
    delete head;
    head = next;
  }
}

// The registry's timers by their pair, hashed: a walk starts thousands of
// timers, and the lists are searched only to add a new one. The views point
// at the registry's own copies of the strings, which live until ResetAll.
struct TimerKey {
  std::string_view category;
  std::string_view name;
  bool operator==(const TimerKey&) const = default;
};
struct TimerKeyHash {
  std::size_t operator()(const TimerKey& key) const noexcept {
    std::size_t a = std::hash<std::string_view>()(key.category);
    std::size_t b = std::hash<std::string_view>()(key.name);
    // Mixing the two hashes in order usually gives a pair and its swapped twin different values,
    // where a plain xor would give them the same one.
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};
std::unordered_map<TimerKey, VORPdiPerfo*, TimerKeyHash>& TimerIndex() {
  static std::unordered_map<TimerKey, VORPdiPerfo*, TimerKeyHash> index;
  return index;
}

void FreeStrings(listItem* head) {
  for (listItem* node = head; node; node = node->next)
    std::free(node->payload);
  FreeNodes(head);
}

} // namespace

struct VORPdiPerfoManagerAccess {
  static void Load() { VORPdiPerfoManager::_Instance = new VORPdiPerfoManager; }
  static void Unload() {
    delete VORPdiPerfoManager::_Instance;
    // These statics outlive the instance, so they are set back by hand; otherwise a later Load
    // would begin with the switches and totals of the earlier one.
    VORPdiPerfoManager::_Instance = nullptr;
    VORPdiPerfoManager::_IsPerfoMeasureEnabled = 0;
    VORPdiPerfoManager::_ResultVORStr.Clear();
    VORPdiPerfoManager::_StdOUT = 0;
    VORPdiPerfoManager::_DisplaySystemInfo = 0;
    VORPdiPerfoManager::_TotalCpu = 0;
    VORPdiPerfoManager::_TotalEla = 0;
  }
};

namespace {
VORPdiServicesHook hook(40, "performance manager", &VORPdiPerfoManagerAccess::Load,
                        &VORPdiPerfoManagerAccess::Unload);
} // namespace

VORPdiPerfoManager::~VORPdiPerfoManager() {
  // The handlers hold a pointer to this instance, so they must be gone before it is destroyed.
  VORPdiPerfoUnsubscribeDocLifeEvents(this);
  ResetAll();
}

VORPdiPerfo* VORPdiPerfoManager::FindOrCreateTimer(const char* category, const char* name) {
  // A string_view cannot be built from a null pointer. A null category or name skips both searches
  // and ends up in the error count below.
  if (category && name) {
    auto& index = TimerIndex();
    auto found = index.find(TimerKey{category, name});
    if (found != index.end()) return found->second;
  }
  VORPdiPerfo* result = nullptr;
  const char* keptCategory = nullptr; // the registry's copies of the pair
  const char* keptName = nullptr;
  if (category && name) {
    int p = Locate(_CategoryList, category);
    if (p == 0) {
      // A new category: its string, a one-name list and a one-timer list, or
      // nothing at all.
      char* categoryCopy = CopyString(category);
      char* nameCopy = CopyString(name);
      auto* timer = new (std::nothrow) VORPdiPerfo;
      listItem* names = nullptr;
      listItem* timers = nullptr;
      // The chain stops at the first failure, and whatever was not reached stays null. The
      // clean-up below depends on that, because it releases everything without asking how far this
      // got.
      bool ok = categoryCopy && nameCopy && timer && PushFront(names, nameCopy) &&
                PushFront(timers, timer);
      listItem* top[3] = {};
      if (ok) {
        // The new nodes already point at the old heads, but the heads move only when all three
        // nodes exist. Moving one alone would shift its positions by one and pair categories with
        // the wrong names and timers.
        top[0] = new (std::nothrow) listItem{categoryCopy, _CategoryList};
        top[1] = new (std::nothrow) listItem{names, _DescriptionListofList};
        top[2] = new (std::nothrow) listItem{timers, _TimerListofList};
        ok = top[0] && top[1] && top[2];
      }
      if (ok) {
        _CategoryList = top[0];
        _DescriptionListofList = top[1];
        _TimerListofList = top[2];
        result = timer;
        keptCategory = categoryCopy;
        keptName = nameCopy;
      } else {
        // Only the new nodes are deleted; the lists they point to through next still belong to the
        // registry.
        for (listItem* node : top)
          delete node;
        FreeNodes(names);
        FreeNodes(timers);
        std::free(categoryCopy);
        std::free(nameCopy);
        delete timer;
      }
    } else {
      if (listItem* categoryNode = At(_CategoryList, p))
        keptCategory = static_cast<const char*>(categoryNode->payload);
      listItem* namesNode = At(_DescriptionListofList, p);
      listItem* timersNode = At(_TimerListofList, p);
      if (namesNode && timersNode) {
        // The payload of an outer node is the head of an inner list. It is taken by reference so
        // that assigning names and timers below changes the head kept in the outer node, not a
        // local copy.
        auto*& names = reinterpret_cast<listItem*&>(namesNode->payload);
        auto*& timers = reinterpret_cast<listItem*&>(timersNode->payload);
        int q = Locate(names, name);
        if (q != 0) {
          listItem* timerNode = At(timers, q);
          result = timerNode ? static_cast<VORPdiPerfo*>(timerNode->payload) : nullptr;
          listItem* nameNode = At(names, q);
          if (nameNode) keptName = static_cast<const char*>(nameNode->payload);
        } else {
          char* nameCopy = CopyString(name);
          auto* timer = new (std::nothrow) VORPdiPerfo;
          auto* nameNode = nameCopy ? new (std::nothrow) listItem{nameCopy, names} : nullptr;
          auto* timerNode = timer ? new (std::nothrow) listItem{timer, timers} : nullptr;
          // Both inner lists grow or neither does, since a name and its timer are matched by
          // position alone.
          if (nameNode && timerNode) {
            names = nameNode;
            timers = timerNode;
            result = timer;
            keptName = nameCopy;
          } else {
            delete nameNode;
            delete timerNode;
            std::free(nameCopy);
            delete timer;
          }
        }
      }
    }
  }
  if (!result) {
    ++_nbGetPerfoTimerErrors;
    return nullptr;
  }
  if (keptCategory && keptName) {
    try {
      TimerIndex()[TimerKey{keptCategory, keptName}] = result;
    } catch (const std::bad_alloc&) {
      // Not indexed: the pair is found in the lists next time.
    }
  }
  return result;
}

void VORPdiPerfoManager::ResetAll() {
  // The index goes first, as its keys and values point at the strings and timers freed below.
  TimerIndex().clear();
  FreeStrings(_CategoryList);
  for (listItem* node = _DescriptionListofList; node; node = node->next)
    FreeStrings(static_cast<listItem*>(node->payload));
  FreeNodes(_DescriptionListofList);
  for (listItem* node = _TimerListofList; node; node = node->next) {
    auto* timers = static_cast<listItem*>(node->payload);
    for (listItem* t = timers; t; t = t->next) {
      auto* timer = static_cast<VORPdiPerfo*>(t->payload);
      if (!timer) continue;
      timer->StopMeasure();
      delete timer;
    }
    FreeNodes(timers);
  }
  FreeNodes(_TimerListofList);
  _CategoryList = nullptr;
  _DescriptionListofList = nullptr;
  _TimerListofList = nullptr;
  _nbGetPerfoTimerErrors = 0;
  _MaxStringLength = 0;
  // Scoped timers still open hold a destroyed timer from now on.
  ++_Generation;
}

long VORPdiPerfoManager::Start() {
  // Throws away the timers of the previous run, so a report on them must be made before the next
  // Start.
  ResetAll();
  _IsPerfoMeasureEnabled = 1;
  if (_Instance) {
    VORPdiPerfoManager* self = _Instance;
    // The answer is not checked: without document life events the timers still run, and only the
    // document counts are missing.
    VORPdiPerfoSubscribeDocLifeEvents(
        self,
        [self](VORCallbackEvent e, void* p, VORNotification* n, VORSubscriberData d,
               VORCallback c) { self->OnInitializeEvent(e, p, n, d, c); },
        [self](VORCallbackEvent e, void* p, VORNotification* n, VORSubscriberData d,
               VORCallback c) { self->OnRemoveEvent(e, p, n, d, c); });
  }
  VORPdiPerfo* total = GetPerfoTimer(kTotalCategory, kTotalName);
  if (!total) return E_FAIL;
  total->StartMeasure();
  return S_OK;
}

long VORPdiPerfoManager::Stop() {
  VORPdiPerfo* total = GetPerfoTimer(kTotalCategory, kTotalName);
  if (total) total->StopMeasure();
  if (_Instance) VORPdiPerfoUnsubscribeDocLifeEvents(_Instance);
  _IsPerfoMeasureEnabled = 0;
  // Measuring is switched off and the events are dropped even when the total timer is missing;
  // only the return value tells the difference.
  return total ? S_OK : E_FAIL;
}

void VORPdiPerfoInstance::Close() {
  VORPdiPerfo* timer = _timer;
  _timer = nullptr;
  // ResetAll raises _Generation when it deletes the timers, so a different number means that the
  // pointer is dead and must not be used. A timer opened at generation 3 and closed after a new
  // Start has made it 4 is simply dropped.
  if (_generation == VORPdiPerfoManager::_Generation) timer->StopMeasure();
}
