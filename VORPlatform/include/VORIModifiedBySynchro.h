// Offered by documents whose modifications came from a synchronisation with
// other documents (dirty status 1) and were not yet made the document's own.
#pragma once

#include "VORBaseUnknown.h"
#include "VORExport.h"
#include "VORResult.h"

class VOR_EXPORT VORIModifiedBySynchro : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIModifiedBySynchro)
  // 1 while the document's modifications come from a synchronisation.
  virtual int IsModifiedBySynchro() = 0;
  // Makes the synchronised modifications the document's own (modified in
  // memory); the document then no longer answers this interface.
  virtual HRESULT TakeOverSynchroModifications() = 0;
};
using VORIModifiedBySynchro_var = VORVar<VORIModifiedBySynchro>;
