// The host's string-keyed hash dictionary of pointers. It is created with a
// dimension, reports it and its number of entries; the stored pointers are not
// owned.
#pragma once

#include "VORExport.h"

#include "VORUnicodeString.h"

#include <unordered_map>

class VOR_EXPORT VORHashDico {
public:
  explicit VORHashDico(int dimension = 1000) : _dimension(dimension) { _map.reserve(dimension); }

  int Dimension() const { return _dimension; }
  int Size() const { return static_cast<int>(_map.size()); }
  // The pointer stored under key, or null.
  void* Locate(const VORUnicodeString& key) const {
    auto found = _map.find(key);
    return found == _map.end() ? nullptr : found->second;
  }
  // 0 when inserted, 1 when the key was already there (nothing changed).
  int Insert(const VORUnicodeString& key, void* value) {
    return _map.emplace(key, value).second ? 0 : 1;
  }
  // The pointer that was stored under key (now removed), or null.
  void* Remove(const VORUnicodeString& key) {
    auto found = _map.find(key);
    if (found == _map.end()) return nullptr;
    void* value = found->second;
    _map.erase(found);
    return value;
  }
  void RemoveAll() { _map.clear(); }

  auto begin() const { return _map.begin(); }
  auto end() const { return _map.end(); }

private:
  int _dimension;
  std::unordered_map<VORUnicodeString, void*> _map;
};
