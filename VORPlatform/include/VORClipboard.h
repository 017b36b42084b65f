// The host's clipboard. What the user copies is kept with the document it was
// copied from, and the clipboard holds a reference on every object (so a
// clipboard whose source document leaves the session still keeps its objects).
// Writing goes through an open clipboard: opening it empties it, objects put
// while it is open become its content, closing it ends the write. Opening and
// closing without putting anything therefore clears it.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORResult.h"

class VORDocument;

// 0; E_FAIL when the clipboard is already open.
VOR_EXPORT HRESULT VOROpenClipboard();
// 0; E_FAIL when the clipboard is not open.
VOR_EXPORT HRESULT VORCloseClipboard();
// Puts an object copied from source into the open clipboard. E_FAIL when the
// clipboard is not open; E_INVALIDARG for a null argument or a source other
// than the one of the objects already put.
VOR_EXPORT HRESULT VORPutInClipboard(VORDocument* source, VORBaseUnknown* object);
// Open, put the object, close: the object is the whole content.
VOR_EXPORT HRESULT VORCopyToClipboard(VORDocument* source, VORBaseUnknown* object);
// 1 when the clipboard holds objects copied from document, else 0.
VOR_EXPORT int VOROmbIsSourceDocument(const VORDocument* document);
// The number of objects in the clipboard.
VOR_EXPORT int VORGetClipboardSize();
