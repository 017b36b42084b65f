// The precondition under which the host lets the component item serve a
// product: only components defined inside a product document have one.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"

// 1 when object is a product that is its own reference and not the root
// product of its document, and iid is the item or its automation interface;
// else 0.
VOR_EXPORT int VOREDBItemInt_ASMProduct_PreCond(VORBaseUnknown* object, const VORIID& iid);
