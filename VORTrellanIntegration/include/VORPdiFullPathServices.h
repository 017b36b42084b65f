// A document's physical path and the lookup of a path in a list of paths.
#pragma once

#include "VORExport.h"

#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VORDocument;

// Real paths of documents and lookups of paths in lists by the host comparison.
class VOR_EXPORT VORPdiFullPathServices {
public:
  // The real path of the document's storage name; 0x80004005 (path left
  // alone) for a null document or a storage name without real path.
  static HRESULT GetPhysicalPath(const VORDocument* document, VORUnicodeString& path);
  // The position of the first entry equal to path by the host comparison; 0
  // when none.
  static int LocateInCollection(VORListValVORUnicodeString& paths, const VORUnicodeString& path);
};
