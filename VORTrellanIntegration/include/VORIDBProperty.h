// The item property that the PDM side reads and sets on every item: the
// mapping-dirty flag. It lives on root items; other items forward to their
// document. Operations in slot order.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"

class VOR_EXPORT VORIDBProperty : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDBProperty)

  // 1 once the item's mapping went dirty, else 0.
  virtual short GetMappingDirty() = 0;
  // Sets the flag; the first change from clean to dirty announces the
  // first-mapping-dirty event on the document's callback manager.
  virtual void SetMappingDirty() = 0;
  // Clears the flag (no event).
  virtual void ResetMappingDirty() = 0;
  // The name of the first-mapping-dirty event (the registered name of its
  // notification class).
  virtual const char* GetFirstMappingDirtyEventName() = 0;
};

using VORIDBProperty_var = VORVar<VORIDBProperty>;
