// Private to the platform: the session's hashed lookups.
#pragma once

#include "VORDocument.h"

#include <unordered_map>
#include <vector>

struct VORSessionIndex {
  std::unordered_map<VORUnicodeString, VORDocument*> byPath;
  std::unordered_map<VORUnicodeString, VORDocument*> byIdentifier;
  std::unordered_map<VORUnicodeString, std::vector<VORDocument*>> byUuid;
  // Target path -> loaded documents whose document targets include it, in
  // session order.
  std::unordered_map<VORUnicodeString, std::vector<VORDocument*>> pointers;
};
