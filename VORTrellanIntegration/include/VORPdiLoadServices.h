// Bringing documents into the session: loading a file through the PDM
// side's document environment, and opening a file in an editor.
#pragma once

#include "VORExport.h"

#include "VORResult.h"
#include "VORUnicodeString.h"

class VORDocument;

// Loads the file at path through the "Fenwick" environment, without a window.
// The document is null unless the open succeeded. E_FAIL when the environment
// is missing or the path or its file type is empty; otherwise the result of
// making the identifier or of the open.
VOR_EXPORT HRESULT VORPdiLoad(VORUnicodeString path, VORDocument*& document);

// Opens the file at path in an editor, through the environment of that name
// ("File" when the name is empty). Without user interface it is a plain open
// of the path, whose result it answers. Otherwise it answers the result of
// asking the application frame for the automation application (0 once that
// is found): whether the document was opened is told by the document output
// alone, which is null unless it was.
VOR_EXPORT HRESULT VORPdiOpenEditor(const VORUnicodeString& path, VORDocument*& document,
                                    VORUnicodeString environmentName = VORUnicodeString());
