// Walks down the children of an item through the items' own GetChildren, so
// that they see the structure the PDM side sees. Each item is walked once per
// call, also through shared sub-trees and cycles of links.
#pragma once

#include "VORExport.h"

#include "VORIDBItemInt.h"
#include "VORList.h"

class VORDocument;

// Appends to result, depth first and an item before its children, every item
// of the tree in PDM state `state` (every item when state is below -1). Items
// already in result on entry count as reached. 0, or the first failure (a
// failing children or PDM state query).
VOR_EXPORT HRESULT VORPdiGetAllChildrenOfDBItem(VORIDBItemInt_var item,
                                                VORListValVORBaseUnknown_var& result, int state);

// 1 when some descendant of item that is a root is in PDM state 2, else 0.
// visited collects the items walked.
VOR_EXPORT unsigned char IsDBItemContainAnyRootCOChild(VORIDBItemInt_var item,
                                                       VORListValVORBaseUnknown_var& visited);

// Appends item and, depth first, every descendant that belongs to document
// (each once; items already in result are skipped with their sub-trees).
// 0x80004005 for a null argument or as soon as an item has no children list.
VOR_EXPORT HRESULT VORPdiCollectDocumentItems(VORDocument* document, VORIDBItemInt_var item,
                                              VORListValVORBaseUnknown_var& result);
