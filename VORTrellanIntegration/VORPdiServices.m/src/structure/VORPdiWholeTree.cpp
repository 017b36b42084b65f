/*
 * Walks an item's tree depth first through GetChildren, for three purposes: gathering items by PDM
 * state, looking for a root child in state 2, and gathering the items that live in one document.
 * Each entry point seeds a set from the caller's list and shares it through the recursion, so
 * shared children and cycles are entered once. Items already in that list count as reached and are
 * not descended into again.
 */
#include "VORPdiWholeTree.h"

#include "VORIDBChildrenInt.h"
#include "VORIDBItemInPDM.h"
#include "VORPdiPerfoManager.h"

#include <unordered_set>

namespace {

// The items of a list, for constant-time "already reached" tests.
class ReachedSet {
public:
  explicit ReachedSet(const VORListValVORBaseUnknown_var& list) {
    // Leaves room for the walk to add items before rehashing: a list of 10 entries reserves 36.
    _set.reserve(list.Size() * 2 + 16);
    for (const VORBaseUnknown_var& entry : list)
      if (entry) _set.insert(entry.Identity());
  }
  // True when item was not reached before (it is now).
  bool Reach(const VORBaseUnknown* item) { return _set.insert(item).second; }
  bool Contains(const VORBaseUnknown* item) const { return _set.count(item) != 0; }

private:
  std::unordered_set<const VORBaseUnknown*> _set;
};

HRESULT WalkAllChildren(const VORIDBItemInt_var& item, VORListValVORBaseUnknown_var& result,
                        int state, ReachedSet& reached) {
  VORPdiPerfoInstance timer("Misc", "VORPdiGetAllChildrenOfDBItem");
  if (!item) return E_FAIL;
  if (!reached.Reach(item.Identity())) return S_OK;

  // Any state below -1 means no filter. From -1 upwards, only items that offer the PDM interface
  // and report exactly that state are collected, but the children of the others are still walked.
  if (state < -1) {
    result.Append(VORBaseUnknown_var(item));
  } else if (VORIDBItemInPDM_var inPDM(item.get()); inPDM) {
    int itemState = -2;
    if (FAILED(inPDM->GetPDMState(itemState))) return E_FAIL;
    if (itemState == state) result.Append(VORBaseUnknown_var(item));
  }

  VORIDBChildrenInt_var children;
  HRESULT hr = item->GetChildren(children);
  if (FAILED(hr)) return hr;
  if (!children) return S_OK;
  hr = S_OK;
  int size = children->Size();
  for (int i = 1; i <= size; ++i) {
    VORIDBItemInt_var child;
    children->GetChild(i, child);
    if (!child) continue;
    hr = WalkAllChildren(child, result, state, reached);
    // The first failure ends the whole walk; items appended before it stay in the result.
    if (FAILED(hr)) return hr;
  }
  return hr;
}

unsigned char WalkRootCO(const VORIDBItemInt_var& item, VORListValVORBaseUnknown_var& visited,
                         ReachedSet& reached) {
  VORPdiPerfoInstance timer("Misc", "VORPdiGetAllChildrenOfDBItem");
  if (!item || !reached.Reach(item.Identity())) return 0;
  visited.Append(VORBaseUnknown_var(item));

  VORIDBChildrenInt_var children;
  if (FAILED(item->GetChildren(children)) || !children) return 0;
  int size = children->Size();
  for (int i = 1; i <= size; ++i) {
    VORIDBItemInt_var child;
    children->GetChild(i, child);
    if (!child) continue;
    VORIDBItemInPDM_var inPDM(child.get());
    if (!inPDM) continue;
    int childState = -2;
    if (FAILED(inPDM->GetPDMState(childState))) return 0;
    // Tested before descending, so a match is reported without being added to visited. The
    // starting item itself is never tested, only children.
    if (child->IsRoot() && childState == 2) return 1;
    if (WalkRootCO(child, visited, reached)) return 1;
  }
  return 0;
}

HRESULT WalkDocument(VORDocument* document, const VORIDBItemInt_var& item,
                     VORListValVORBaseUnknown_var& result, ReachedSet& reached) {
  if (!item || !document) return E_FAIL;
  if (!reached.Reach(item.Identity())) return S_OK;
  result.Append(VORBaseUnknown_var(item));

  VORIDBChildrenInt_var children;
  // Unlike the walk by state, a missing children list is a failure here.
  if (FAILED(item->GetChildren(children)) || !children) return E_FAIL;
  int size = children->Size();
  for (int i = 1; i <= size; ++i) {
    VORIDBItemInt_var child;
    children->GetChild(i, child);
    // A child of another document is neither collected nor entered, so items of this document that
    // are reachable only through it are not found.
    if (!child || child->GetDocument() != document) continue;
    HRESULT hr = WalkDocument(document, child, result, reached);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

} // namespace

HRESULT VORPdiGetAllChildrenOfDBItem(VORIDBItemInt_var item, VORListValVORBaseUnknown_var& result,
                                     int state) {
  ReachedSet reached(result);
  return WalkAllChildren(item, result, state, reached);
}

unsigned char IsDBItemContainAnyRootCOChild(VORIDBItemInt_var item,
                                            VORListValVORBaseUnknown_var& visited) {
  ReachedSet reached(visited);
  return WalkRootCO(item, visited, reached);
}

HRESULT VORPdiCollectDocumentItems(VORDocument* document, VORIDBItemInt_var item,
                                   VORListValVORBaseUnknown_var& result) {
  ReachedSet reached(result);
  return WalkDocument(document, item, result, reached);
}
