#include "VORHashTabVORDocument.h"

#include <algorithm>
#include <cstdint>

unsigned int VOROmbDocServices::ComputeHashKeyOnAddr(const void* document) {
  // Objects are aligned: the low bits carry nothing.
  auto address = reinterpret_cast<std::uintptr_t>(document);
  address ^= address >> 17;
  return static_cast<unsigned int>(address >> 4) ^ static_cast<unsigned int>(address);
}

int VOROmbDocServices::CompareOnAddr(const void* first, const void* second) {
  return first == second ? 0 : 1;
}

VORHashTabVORDocument::VORHashTabVORDocument(int dimension, VORHashKeyComputeFunction hash,
                                             VORHashKeyCompareFunction compare)
    : _hash(hash ? hash : &VOROmbDocServices::ComputeHashKeyOnAddr),
      _compare(compare ? compare : &VOROmbDocServices::CompareOnAddr),
      _buckets(static_cast<std::size_t>(std::max(dimension, 1))) {}

std::vector<VORDocument*>& VORHashTabVORDocument::Bucket(const void* document) {
  return _buckets[_hash(document) % _buckets.size()];
}

const std::vector<VORDocument*>& VORHashTabVORDocument::Bucket(const void* document) const {
  return _buckets[_hash(document) % _buckets.size()];
}

VORDocument* VORHashTabVORDocument::Insert(VORDocument* document) {
  if (!document) return nullptr;
  std::vector<VORDocument*>& bucket = Bucket(document);
  for (VORDocument* held : bucket)
    if (_compare(held, document) == 0) return held;
  bucket.push_back(document);
  _order.push_back(document);
  // Keep chains short as the table grows.
  if (_order.size() > 2 * _buckets.size()) {
    std::vector<std::vector<VORDocument*>> buckets(_buckets.size() * 2 + 1);
    for (VORDocument* held : _order)
      buckets[_hash(held) % buckets.size()].push_back(held);
    _buckets.swap(buckets);
  }
  return document;
}

VORDocument* VORHashTabVORDocument::Locate(const VORDocument* document) const {
  if (!document) return nullptr;
  for (VORDocument* held : Bucket(document))
    if (_compare(held, document) == 0) return held;
  return nullptr;
}

VORDocument* VORHashTabVORDocument::Remove(const VORDocument* document) {
  if (!document) return nullptr;
  std::vector<VORDocument*>& bucket = Bucket(document);
  for (auto it = bucket.begin(); it != bucket.end(); ++it) {
    if (_compare(*it, document) != 0) continue;
    VORDocument* held = *it;
    bucket.erase(it);
    std::erase(_order, held);
    return held;
  }
  return nullptr;
}

void VORHashTabVORDocument::RemoveAll() {
  for (auto& bucket : _buckets)
    bucket.clear();
  _order.clear();
}

VORDocument* VORHashTabVORDocument::Get(int position) const {
  if (position < 1 || position > Size()) return nullptr;
  return _order[static_cast<std::size_t>(position - 1)];
}

VORListPtrVORDocument VORHashTabVORDocument::ToList() const {
  VORListPtrVORDocument list;
  for (VORDocument* document : _order)
    list.Append(document);
  return list;
}
