// Private to the platform: the exports a document save makes when it is asked
// for another format than the document's own.
#pragma once

#include "VORDocument.h"
#include "VORResult.h"

#include <string>

// The bytes of the document in format: visualisation files ("cgr", "hcg",
// "hsf", "wrl", "3dmap") of parts and products, pictures ("png", "jpg", "bmp",
// "tif"), "pdf" (a drawing's sheets, one page each; a part's or product's
// picture) and "cgm" (a drawing's current sheet). E_ACCESSDENIED for a drawing
// whose publishing right is refused; E_NOTIMPL for anything else. problem
// says why the document's shapes cannot be shown when that failed the export.
HRESULT VORExportDocument(VORDocument* document, const VORUnicodeString& format,
                          std::string& bytes, std::string& problem);
