// Lists of integer couples kept as two parallel lists: couple i is
// (first[i], second[i]).
#pragma once

#include "VORExport.h"

#include "VORList.h"

// Compares the couples of a (a1, a2) with those of b (b1, b2), ignoring how
// often each occurs: 0 same couples, 1 b has more, 2 a has more, -1 neither
// (or a list pair of different sizes).
VOR_EXPORT int VORPdiCompareTwoCouplesOfListModuloQuantity(const VORRawCollint& a1,
                                                           const VORRawCollint& a2,
                                                           const VORRawCollint& b1,
                                                           const VORRawCollint& b2);

// The first position at or after max(start, 1) holding the couple (x, y); 0
// when none or when l1 and l2 differ in size.
VOR_EXPORT int VORPdiFindValuesInListCouple_Int(int x, int y, const VORRawCollint& l1,
                                                const VORRawCollint& l2, int start);
