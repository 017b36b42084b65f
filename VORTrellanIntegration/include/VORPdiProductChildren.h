// Product structure children: what the product routines of the routine
// catalogue (VORPdiStructureRoutines.h) use beyond the catalogue itself.
#pragma once

#include "VORExport.h"

#include "VORIDBItemInt.h"
#include "VORLinkType.h"
#include "VORList.h"
#include "VORResult.h"

class VORDocument;
class VORIProduct;

// Collects, depth first, the components that the product places inside
// document (its children whose item belongs to document) into items, with the
// link type of each in linkTypes (in step). Children of any kind met on the
// way are listed once (items already in the list are skipped); with
// skipFirstLevel the product's own children are not listed, only what lies
// below its internal components. 0x80004005 for a null product or document;
// otherwise 0, also when the product's children cannot be computed.
VOR_EXPORT HRESULT VORPdiCollectInternalComponents(const VORVar<VORIProduct>& product,
                                                   VORDocument* document,
                                                   VORListValVORBaseUnknown_var& items,
                                                   VORListPtrVORLinkType& linkTypes,
                                                   bool skipFirstLevel);
