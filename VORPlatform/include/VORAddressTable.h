// A hashed table keyed by object addresses: one block of slots, open
// addressing with linear probing, at most half full. A lookup looks at
// neighbouring slots and follows no node.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Values by the address of the object they are of (never null).
template <class Key, class Value> class VORAddressTable {
public:
  // The value of key, made (value-initialised) when it has none. It stays
  // where it is until the table grows, which a later At may do.
  Value& At(const Key* key) {
    if (2 * (_used + 1) > _slots.size()) Grow();
    Slot& slot = _slots[Place(key)];
    if (!slot.key) {
      slot.key = key;
      ++_used;
    }
    return slot.value;
  }
  // The value of key, null when it has none.
  const Value* Find(const Key* key) const {
    if (_slots.empty()) return nullptr;
    const Slot& slot = _slots[Place(key)];
    return slot.key ? &slot.value : nullptr;
  }
  // Calls visit(value) for every value held.
  template <class Visit> void ForEach(Visit&& visit) {
    for (Slot& slot : _slots)
      if (slot.key) visit(slot.value);
  }
  // Forgets every value and keeps the room; Clear gives the room back too.
  void Empty() {
    std::fill(_slots.begin(), _slots.end(), Slot{});
    _used = 0;
  }
  void Clear() {
    _slots.clear();
    _used = 0;
  }

private:
  struct Slot {
    const Key* key = nullptr; // null: a free slot
    Value value{};
  };
  // The slot of key, or the free one where it would go. The search starts at
  // its address, without the bits that alignment keeps at zero, spread over
  // the table (Fibonacci hashing).
  std::size_t Place(const Key* key) const {
    std::size_t mask = _slots.size() - 1;
    auto address = reinterpret_cast<std::uintptr_t>(key) >> 4;
    std::size_t at = static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (_slots[at].key && _slots[at].key != key)
      at = (at + 1) & mask;
    return at;
  }
  void Grow() {
    std::vector<Slot> old = std::move(_slots);
    _slots.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    for (const Slot& slot : old)
      if (slot.key) _slots[Place(slot.key)] = slot;
  }

  std::vector<Slot> _slots; // a power of two in size, or empty
  std::size_t _used = 0;
};
