// A memo of answers that do not change within one children-load generation.
// A structure walk asks the same questions of the host again and again (real
// paths, file types), each costing system calls. Inside a scope the first
// answer is kept until the generation ends; out of a scope every question is
// asked afresh and nothing is kept.
#pragma once

#include "VOREDBItemIntAdapter.h"
#include "VORExport.h"

#include <unordered_map>
#include <utility>

template <class Key, class Value> class VORPdiScopeMemo {
public:
  template <class Compute> Value Get(const Key& key, Compute&& compute) {
    if (!VOREDBItemIntAdapter::GetChildrenLoadMode()) {
      if (!_values.empty()) Clear();
      return compute(key);
    }
    unsigned long long serial = VOREDBItemIntAdapter::GetScopeSerial();
    if (_serial != serial) {
      _values.clear();
      _serial = serial;
    }
    auto found = _values.find(key);
    if (found == _values.end()) found = _values.emplace(key, compute(key)).first;
    return found->second;
  }

  void Clear() {
    _values.clear();
    _serial = 0;
  }

private:
  unsigned long long _serial = 0;
  std::unordered_map<Key, Value> _values;
};

// The real path of a path, as VORGetRealPath gives it (empty when it has
// none), resolved once per children-load scope: a walk resolves the path of
// every document and of every file that a link points at, the same files
// again and again.
VOR_EXPORT VORUnicodeString VORPdiRealPathInScope(const VORUnicodeString& path);
