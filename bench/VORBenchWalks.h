// The two structure walks that the benchmark compares. Both start at a loaded
// root product document, visit every child entry of the whole structure depth
// first (a part placed 50 times is visited 50 times) and read the same facts
// of each entry: the child's UUID, file type, item type and class behaviour,
// the behaviour name of the entry's link, and the instance name, position and
// quantity. They fold what they read into VORBenchFacts, so that the two
// walks can be checked against each other.
#pragma once

#include <cstdint>
#include <string>

class VORDocument;

struct VORBenchFacts {
  long entries = 0;         // child entries read
  long instanceEntries = 0; // entries with instance data
  long quantity = 0;        // sum of the quantities of the instance entries
  std::uint64_t names = 0;  // order-free digests of the texts read
  std::uint64_t uuids = 0;
  std::uint64_t behaviours = 0;
  double placement = 0; // sum of the translations of the positions
  long typed = 0;       // entries whose child answered a file type
  bool operator==(const VORBenchFacts&) const = default;
  std::string Describe() const;
};

// Walks the host's own product graph (products, instances, placements,
// links) without the library.
void VORBenchHostWalk(VORDocument* root, VORBenchFacts& facts);

// Walks the library's PDM items inside one children-load scope.
void VORBenchLibraryWalk(VORDocument* root, VORBenchFacts& facts);
