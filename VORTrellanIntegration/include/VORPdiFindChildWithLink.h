// The duplicate test of the structure routines: is an item already a child
// of a list through a given link type?
#pragma once

#include "VORExport.h"

#include "VORIDBChildrenInt.h"

class VOR_EXPORT VORPdiFindChildWithLink {
public:
  // Index of the first entry whose link type is linkType (non-null) and whose
  // child is item; 0 when none matches or when an argument is null.
  static long FindItem(const VORIDBChildrenInt_var& children, const VORIDBItemInt_var& item,
                       const VORLinkType* linkType);
};
