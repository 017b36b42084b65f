// The PDM name of a link type's behaviour.
#pragma once

#include "VORExport.h"

#include "VORLinkType.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

// Sets name from the link type's class: "TDM_VOR_PRODUCT_LNK" for product
// links, "TDM_BRASK_COMPOSEDOF" for composed-of links, ..., and
// "TDM_VOR_REF_LNK" for reference links, unknown classes and a null link
// type. Always 0.
VOR_EXPORT HRESULT VORPdiGetLinkBehaviorNameFromType(const VORLinkType* linkType,
                                                     VORUnicodeString& name);
