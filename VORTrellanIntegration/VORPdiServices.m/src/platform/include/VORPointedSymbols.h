// The files a document points at, as the host knows them: instance
// references, link targets, representation documents, documents shown in
// drawing views and embedded files, each once, never the document's own
// file. The target of a contextual input is known only while it is loaded
// (VORExternalLinks.h), so it is missing from the list until then.
#pragma once

#include "VORBaseUnknown.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VORIPointedSymbols : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIPointedSymbols)
  // The names of the pointed files (paths that VORGetRealPath makes real), in
  // the order of the document's pointed file names.
  virtual HRESULT GetPointedFileNames(VORListValVORUnicodeString& names) = 0;
};
using VORIPointedSymbols_var = VORVar<VORIPointedSymbols>;
