/*
 * Keeps VORRawCollint objects, each in its own heap allocation, and copies and compares them by
 * content and order.
 */
#include "VORListValVORRawCollint.h"

VORListValVORRawCollint::VORListValVORRawCollint(int capacity) {
  // A negative capacity cast straight to size_t would become a huge request, so -1 reserves
  // nothing, as 0 does.
  _lists.reserve(capacity > 0 ? static_cast<std::size_t>(capacity) : 0);
}

VORListValVORRawCollint::VORListValVORRawCollint(const VORListValVORRawCollint& other) {
  _lists.reserve(other._lists.size());
  for (const auto& list : other._lists)
    _lists.push_back(std::make_unique<VORRawCollint>(*list));
}

VORListValVORRawCollint& VORListValVORRawCollint::operator=(const VORListValVORRawCollint& other) {
  if (this != &other) {
    // Copying before the swap leaves this list unchanged if an allocation throws.
    VORListValVORRawCollint copy(other);
    _lists.swap(copy._lists);
  }
  return *this;
}

void VORListValVORRawCollint::Append(const VORRawCollint& list) {
  _lists.push_back(std::make_unique<VORRawCollint>(list));
}

void VORListValVORRawCollint::RemoveAll() {
  _lists.clear();
}

bool VORListValVORRawCollint::operator==(const VORListValVORRawCollint& other) const {
  if (_lists.size() != other._lists.size()) return false;
  for (std::size_t i = 0; i < _lists.size(); ++i)
    if (!(*_lists[i] == *other._lists[i])) return false;
  return true;
}
