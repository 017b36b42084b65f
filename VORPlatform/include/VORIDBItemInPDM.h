// What the PDM side knows of an item: its PDM state and its PDM name.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORUnicodeString.h"

class VOR_EXPORT VORIDBItemInPDM : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDBItemInPDM)
  // The PDM state (-1 is the state the library selects); the caller presets -2.
  virtual HRESULT GetPDMState(int& state) = 0;
  virtual HRESULT GetPDMName(VORUnicodeString& name) = 0;
};

using VORIDBItemInPDM_var = VORVar<VORIDBItemInPDM>;
