// A list of integer lists. Each element is the list's own copy of the
// VORRawCollint it was given; indices are 1-based.
#pragma once

#include "VORExport.h"

#include "VORList.h"

#include <memory>
#include <vector>

class VOR_EXPORT VORListValVORRawCollint {
public:
  VORListValVORRawCollint() = default;
  explicit VORListValVORRawCollint(int capacity);
  VORListValVORRawCollint(const VORListValVORRawCollint& other);
  VORListValVORRawCollint& operator=(const VORListValVORRawCollint& other);
  VORListValVORRawCollint(VORListValVORRawCollint&&) noexcept = default;
  VORListValVORRawCollint& operator=(VORListValVORRawCollint&&) noexcept = default;
  ~VORListValVORRawCollint() = default;

  // Appends a copy of list.
  void Append(const VORRawCollint& list);
  void RemoveAll();
  int Size() const { return static_cast<int>(_lists.size()); }
  // The i-th list, 1 <= i <= Size().
  VORRawCollint& operator[](int i) { return *_lists[i - 1]; }
  const VORRawCollint& operator[](int i) const { return *_lists[i - 1]; }

  // Same size and equal integer lists position by position.
  bool operator==(const VORListValVORRawCollint& other) const;

private:
  std::vector<std::unique_ptr<VORRawCollint>> _lists;
};
