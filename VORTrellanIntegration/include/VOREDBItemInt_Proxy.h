// Proxy items: detached copies of other items, made by the structure
// routines of files that are loaded only for the time of a query.
#pragma once

#include "VORExport.h"

#include "VORIDBItemInt.h"

// Makes a proxy of source in proxy, with its children computed at once (an
// empty list outside a children-load scope). Always 0; proxy is left alone
// when source is null.
VOR_EXPORT HRESULT CreateProxyItem(VORIDBItemInt_var& source, VORIDBItemInt_var& proxy);
