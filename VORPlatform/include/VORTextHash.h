// Hashed containers keyed by texts that a lookup may give as a view, so that
// looking a text up builds no string.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// The hash of a text, given as a string or a view alike.
struct VORTextViewHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>()(text);
  }
};

template <class Value>
using VORTextMap = std::unordered_map<std::string, Value, VORTextViewHash, std::equal_to<>>;
using VORTextSet = std::unordered_set<std::string, VORTextViewHash, std::equal_to<>>;
