// Private to the platform: the session's hashed lookups.
#pragma once

#include "VORDocument.h"

#include <unordered_map>
#include <vector>

struct VORSessionIndex {
  // Moves on whenever a document enters or leaves byPath or pointers: a
  // document's targets resolved at one value are still its targets while the
  // value stays. Taken from one counter of the process, so that it never
  // repeats, not even in another session.
  unsigned long long generation = 0;
  void Changed();
  std::unordered_map<VORUnicodeString, VORDocument*> byPath;
  std::unordered_map<VORUnicodeString, VORDocument*> byIdentifier;
  std::unordered_map<VORUnicodeString, std::vector<VORDocument*>> byUuid;
  // Target path -> loaded documents whose document targets include it, in
  // session order.
  std::unordered_map<VORUnicodeString, std::vector<VORDocument*>> pointers;
};
