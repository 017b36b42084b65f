// Comparison of paths and lookups of a path in a list of paths. Two paths are
// equal when the host comparison matches them, exactly or up to letter case.
#pragma once

#include "VORExport.h"

#include "VORList.h"
#include "VORUnicodeString.h"

class VOR_EXPORT VORPdiPathCompareService {
public:
  // 1 when the two paths are equal, else 0.
  static unsigned char VORPdiComparePath(const VORUnicodeString& a, const VORUnicodeString& b);
  // The position of the first entry exactly equal to path; when there is none,
  // of the first entry equal by the host comparison; 0 when none.
  static int VORPdiLocatePathInCollection(VORListValVORUnicodeString& paths,
                                          const VORUnicodeString& path);
};

// The host's string comparison: 0 no match, 1 exact match, 2 match up to
// letter case.
VOR_EXPORT int VORPdiHostCompare(const VORUnicodeString& a, const VORUnicodeString& b);
