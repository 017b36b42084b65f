// The host's lists: 1-based, Locate answers 0 when absent.
#pragma once

#include "VORBaseUnknown.h"
#include "VORUnicodeString.h"

#include <algorithm>
#include <vector>

class VORDocument;

// The host's 1-based list of values: Append, Locate (0 when absent), RemovePosition, Size.
template <class T> class VORList {
public:
  VORList() = default;
  explicit VORList(int capacity) { _items.reserve(capacity > 0 ? capacity : 0); }
  VORList(std::initializer_list<T> items) : _items(items) {}

  int Size() const { return static_cast<int>(_items.size()); }
  void Append(const T& item) { _items.push_back(item); }
  void Append(T&& item) { _items.push_back(std::move(item)); }
  void Append(const VORList& other) {
    _items.insert(_items.end(), other._items.begin(), other._items.end());
  }
  // Inserts before the 1-based position (Size()+1 appends).
  void InsertAt(int position, const T& item) {
    if (position < 1) position = 1;
    if (position > Size() + 1) position = Size() + 1;
    _items.insert(_items.begin() + (position - 1), item);
  }
  // 1-based position of the first element equal to item at or after from; 0 when absent.
  int Locate(const T& item, int from = 1) const {
    for (int i = std::max(from, 1); i <= Size(); ++i)
      if (_items[i - 1] == item) return i;
    return 0;
  }
  // 1-based position of the last element equal to item; 0 when absent.
  int LocateLast(const T& item) const {
    for (int i = Size(); i >= 1; --i)
      if (_items[i - 1] == item) return i;
    return 0;
  }
  void RemovePosition(int position) {
    if (position >= 1 && position <= Size()) _items.erase(_items.begin() + (position - 1));
  }
  // Removes the first element equal to item; answers its former position or 0.
  int RemoveValue(const T& item) {
    int at = Locate(item);
    RemovePosition(at);
    return at;
  }
  void RemoveAll() { _items.clear(); }
  void Reserve(int capacity) { _items.reserve(capacity > 0 ? capacity : 0); }
  // Gives back the storage beyond the items held.
  void ShrinkToFit() { _items.shrink_to_fit(); }

  T& operator[](int position) { return _items[position - 1]; }
  const T& operator[](int position) const { return _items[position - 1]; }

  bool operator==(const VORList& other) const { return _items == other._items; }

  auto begin() { return _items.begin(); }
  auto end() { return _items.end(); }
  auto begin() const { return _items.begin(); }
  auto end() const { return _items.end(); }

private:
  std::vector<T> _items;
};

using VORListValVORUnicodeString = VORList<VORUnicodeString>;
using VORListValVORString = VORList<VORString>;
using VORListValVORBaseUnknown_var = VORList<VORBaseUnknown_var>;
using VORListPtrVORDocument = VORList<VORDocument*>;
using VORListPtrVORBaseUnknown = VORList<VORBaseUnknown*>;
using VORRawCollint = VORList<int>;
