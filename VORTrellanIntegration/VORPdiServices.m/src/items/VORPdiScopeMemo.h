// A memo of answers that do not change within one children-load generation.
// A structure walk asks the same questions of the host again and again (real
// paths, file types), each costing system calls. Inside a scope the first
// answer is kept until the generation ends; out of a scope every question is
// asked afresh and nothing is kept.
#pragma once

#include "VOREDBItemIntAdapter.h"
#include "VORExport.h"

#include <tuple>
#include <unordered_map>
#include <utility>

// What a memo may count of its answers: a category per answer, a count per
// category, and whether the counts alone say that every answer holds in scope
// to (the memo is then carried without a look at any). This one counts
// nothing.
struct VORPdiNoTally {
  template <class Value> int Category(const Value&) const { return 0; }
  void Add(int, long) {}
  void Clear() {}
  bool AllHold(unsigned long long) const { return false; }
};

template <class Key, class Value, class Tally = VORPdiNoTally> class VORPdiScopeMemo {
public:
  template <class Compute> Value Get(const Key& key, Compute&& compute) {
    if (!VOREDBItemIntAdapter::GetChildrenLoadMode()) {
      if (!_values.empty()) Clear();
      return compute(key);
    }
    return Ref(key, compute);
  }

  // The kept answer itself, inside a scope: it stays where it is until the
  // memo empties, which moves Epoch().
  template <class Compute> const Value& Ref(const Key& key, Compute&& compute) {
    Enter();
    auto found = _values.find(key);
    if (found == _values.end()) {
      bool added = false;
      std::tie(found, added) = _values.emplace(key, compute(key));
      if (added) _tally.Add(_tally.Category(found->second), 1);
    }
    return found->second;
  }

  // Inside a scope: the memo serves the current one (empty if it served
  // another that it was not carried from).
  void Enter() {
    unsigned long long serial = VOREDBItemIntAdapter::GetScopeSerial();
    if (_serial != serial) {
      Empty();
      _serial = serial;
    }
  }

  // Moves whenever the kept answers are dropped.
  unsigned long long Epoch() const { return _epoch; }

  // At the opening of scope to, after scope from: when wanted and the memo
  // holds the answers of scope from, each is computed again, and the memo
  // serves scope to if every answer is the same. Otherwise it starts empty.
  // Answers whether the answers were kept.
  template <class Compute>
  bool CarryOver(unsigned long long from, unsigned long long to, bool wanted, Compute&& compute) {
    return CarryOverIf(from, to, wanted,
                       [&](const Key& key, const Value& value) { return compute(key) == value; });
  }
  // The same, with holds(key, value) telling whether an answer still holds
  // (it may note in value how it found out).
  template <class Holds>
  bool CarryOverIf(unsigned long long from, unsigned long long to, bool wanted, Holds&& holds) {
    bool same = wanted && _serial == from;
    if (same && !_tally.AllHold(to)) {
      for (auto& [key, value] : _values) {
        int before = _tally.Category(value);
        bool held = holds(key, value);
        if (int after = _tally.Category(value); after != before) {
          _tally.Add(before, -1);
          _tally.Add(after, 1);
        }
        if (!held) {
          same = false;
          break;
        }
      }
    }
    if (!same) Empty();
    _serial = to;
    return same;
  }

  // An answer learnt elsewhere inside scope serial, kept unless the memo has
  // one for key already.
  void Note(const Key& key, Value value, unsigned long long serial) {
    if (_serial != serial) return;
    auto [at, added] = _values.try_emplace(key, std::move(value));
    if (added) _tally.Add(_tally.Category(at->second), 1);
  }

  void Clear() {
    Empty();
    _serial = 0;
  }

private:
  void Empty() {
    _values.clear();
    _tally.Clear();
    ++_epoch;
  }

  unsigned long long _serial = 0;
  unsigned long long _epoch = 0;
  std::unordered_map<Key, Value> _values;
  Tally _tally;
};

// The real path of a path, as VORGetRealPath gives it (empty when it has
// none), resolved once per children-load scope: a walk resolves the path of
// every document and of every file that a link points at, the same files
// again and again.
VOR_EXPORT VORUnicodeString VORPdiRealPathInScope(const VORUnicodeString& path);

// Questions asked of the file system while one of these lives, for a file
// read once for the life of the library (the class behaviour table): once
// Excuse() is called (the read succeeded), they do not count against keeping
// the children lists of the scope beyond it.
class VORPdiQuestionsReadOnce {
public:
  VORPdiQuestionsReadOnce();
  ~VORPdiQuestionsReadOnce();
  VORPdiQuestionsReadOnce(const VORPdiQuestionsReadOnce&) = delete;
  VORPdiQuestionsReadOnce& operator=(const VORPdiQuestionsReadOnce&) = delete;
  void Excuse() { _excuse = true; }

private:
  unsigned long long _before;
  bool _excuse = false;
};
