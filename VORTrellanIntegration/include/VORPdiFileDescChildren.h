// Files that are not loaded: loading a file descriptor's document for the
// time of a children query, and unloading it again.
#pragma once

#include "VORExport.h"

#include "VORResult.h"

class VORBaseUnknown;
class VORDocument;

// Loads the file that descriptor (the object behind a file-descriptor item)
// describes, when it is not loaded yet, under a grouped open. Answers 1 when
// it opened the file: document is then the loaded document (or null when the
// open failed), locked and referenced, and contextDocument the document of
// its root product's "Default" representation, when that is loaded, locked
// and referenced too. Answers 0, with both null, when nothing was opened (a
// null descriptor, a file that is loaded already or that no item stands
// for). Every answer 1 must be followed by VORPdiUnloadFileDescDocument,
// which ends the grouped open.
VOR_EXPORT int VORPdiLoadFileDescDocument(VORBaseUnknown* descriptor, VORDocument*& document,
                                          VORDocument*& contextDocument);

// Undoes VORPdiLoadFileDescDocument: unlocks and unloads the document,
// unlocks the context document, ends the grouped open and releases both
// references (contextDocument is set to null). Always 0.
VOR_EXPORT HRESULT VORPdiUnloadFileDescDocument(VORDocument* document,
                                                VORDocument*& contextDocument);
