// Unloading one document from the session.
#pragma once

#include "VORExport.h"

#include "VORResult.h"

class VORDocument;

// Checks that the document can be unloaded (VORPdiIsModifiedDocUnloadable),
// closes its editor, empties the undo stacks and unloads it. Catalog documents
// stay in the session.
//
// status: 0 unloadable; 1 not unloadable, or the analysis failed (refused
// with E_FAIL unless force is non-zero); 5 whenever force is 1. editorClosed: 1 when an editor was
// closed. 0 when unloaded or nothing was to be done; E_FAIL for a null document or a refusal;
// otherwise the host unloader's failure code.
VOR_EXPORT HRESULT VORPdiUnload(VORDocument* document, int& status, int& editorClosed, int force);
