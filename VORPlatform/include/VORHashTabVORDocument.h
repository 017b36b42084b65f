// The host's hash table of documents. It is hashed and compared through the
// two functions it is given (the document services hash and compare on the
// document's address) and keeps its documents in insertion order. It holds
// plain pointers: no reference is taken.
#pragma once

#include "VORExport.h"

#include "VORList.h"

#include <vector>

class VORDocument;

using VORHashKeyComputeFunction = unsigned int (*)(const void* element);
// 0 when the two elements are the same, non-zero otherwise.
using VORHashKeyCompareFunction = int (*)(const void* first, const void* second);

// The hash and comparison of documents by address, for VORHashTabVORDocument.
class VOR_EXPORT VOROmbDocServices {
public:
  static unsigned int ComputeHashKeyOnAddr(const void* document);
  static int CompareOnAddr(const void* first, const void* second);
};

// A hash set of documents keyed by address.
class VOR_EXPORT VORHashTabVORDocument {
public:
  explicit VORHashTabVORDocument(
      int dimension = 31, VORHashKeyComputeFunction hash = &VOROmbDocServices::ComputeHashKeyOnAddr,
      VORHashKeyCompareFunction compare = &VOROmbDocServices::CompareOnAddr);

  // Inserts a document. Answers the document the table holds for it: the one
  // already there when an equal one was, else the new one; null for null.
  VORDocument* Insert(VORDocument* document);
  // The document of the table equal to document, or null.
  VORDocument* Locate(const VORDocument* document) const;
  // Removes the document equal to document and answers it, or null.
  VORDocument* Remove(const VORDocument* document);
  void RemoveAll();

  int Size() const { return static_cast<int>(_order.size()); }
  // The documents in insertion order, 1-based.
  VORDocument* Get(int position) const;
  VORListPtrVORDocument ToList() const;

private:
  std::vector<VORDocument*>& Bucket(const void* document);
  const std::vector<VORDocument*>& Bucket(const void* document) const;

  VORHashKeyComputeFunction _hash;
  VORHashKeyCompareFunction _compare;
  std::vector<std::vector<VORDocument*>> _buckets;
  std::vector<VORDocument*> _order;
};
