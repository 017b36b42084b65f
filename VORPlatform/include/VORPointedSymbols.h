// The files a document points at through its links, as the host knows them:
// each link target once, in link order, never the document's own file. The
// target of a contextual input is known only while it is loaded
// (VORExternalLinks.h), so it is missing from the list until then. Instance
// references, representations, view documents and embedded files are not
// links: VORDocument::PointedFileNames lists everything.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VOR_EXPORT VORIPointedSymbols : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIPointedSymbols)
  // The names of the pointed files (paths that VORGetRealPath makes real).
  virtual HRESULT GetPointedFileNames(VORListValVORUnicodeString& names) = 0;
};
using VORIPointedSymbols_var = VORVar<VORIPointedSymbols>;
