// The host's unload sequence shared by the unload services.
#pragma once

#include "VORHashTabVORDocument.h"
#include "VORResult.h"

class VORDocument;

// Unloads the documents of the table with the host's document unloader: the
// documents that point at them may stay loaded, the documents only they needed
// go too. The first failing step's code, else 0; E_FAIL when no reporter can
// be made. The reporter the unloader filled is dropped unread.
HRESULT VORPdiRunHostUnload(const VORHashTabVORDocument& documents);

// True when the document's type is the catalog type: catalog documents stay
// in the session.
bool VORPdiIsCatalogType(VORDocument* document);
