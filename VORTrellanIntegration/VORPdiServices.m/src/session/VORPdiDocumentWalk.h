// The depth-first walk of documents the unload services share.
#pragma once

#include "VORDocument.h"

#include <utility>
#include <vector>

// What a walk does with a document it meets.
enum class VORPdiWalkStep {
  Skip,  // leave it and what it leads to
  Enter, // go on into its list
  Stop,  // end the walk here
};

// Walks depth first from start, each document's list (next(document)) in its
// order: the order a walk that calls itself gives, kept on a stack of its
// own so that a chain of any depth is walked. visit(from, found) answers for
// each document found in the list of from. Stop when a visit stopped the
// walk, else Skip once every list is walked.
template <typename Next, typename Visit>
VORPdiWalkStep VORPdiWalkDocuments(VORDocument* start, Next&& next, Visit&& visit) {
  struct Level {
    VORDocument* document;
    VORListPtrVORDocument list;
    int next;
  };
  std::vector<Level> stack;
  stack.push_back({start, next(start), 1});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next > level.list.Size()) {
      stack.pop_back();
      continue;
    }
    VORDocument* from = level.document;
    VORDocument* found = level.list[level.next++];
    const VORPdiWalkStep step = visit(from, found);
    if (step == VORPdiWalkStep::Stop) return step;
    if (step == VORPdiWalkStep::Enter) {
      VORListPtrVORDocument list = next(found);
      if (list.Size() > 0) stack.push_back({found, std::move(list), 1});
    }
  }
  return VORPdiWalkStep::Skip;
}
