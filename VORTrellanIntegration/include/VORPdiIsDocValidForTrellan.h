// Whether a document, an item or a path may be managed by the PDM. Start-up
// templates, catalogs, cached visualisation files and files of the
// application's installation are left alone. Each form answers 0 when valid,
// 0x80004005 when not (or when it cannot be judged).
#pragma once

#include "VORExport.h"

#include "VORIDBItemInt.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VORDocument;

VOR_EXPORT HRESULT VORPdiIsDocValidForTrellan(VORDocument* document);
// With the item's real full name and file type.
VOR_EXPORT HRESULT VORPdiIsDocValidForTrellan(const VORIDBItemInt_var& item);
// With the PDM type mapped from the path's file extension.
VOR_EXPORT HRESULT VORPdiIsDocValidForTrellan(const VORUnicodeString& path);
// The test itself, for a path and its PDM type.
VOR_EXPORT HRESULT VORPdiIsDocValidForTrellan(const VORUnicodeString& path,
                                              const VORUnicodeString& type);
