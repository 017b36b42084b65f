// The host's life cycle of objects. Documents answer it: removing a document
// closes every editor that shows it and, unless another loaded document still
// points at it, it is locked or it is a catalog (the catalog browser keeps
// catalogs), unloads it from the session together with the
// documents that only it needed.
#pragma once

#include "VORBaseUnknown.h"
#include "VORResult.h"

class LifeCycleObject : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(LifeCycleObject)
  // forCloseContext is kept for the host's signature (0: an ordinary removal).
  // 0 when the object was removed; S_FALSE when its editors were closed but the
  // document stays loaded because it is locked, a catalog or still used.
  virtual HRESULT remove(int forCloseContext = 0) = 0;
};

using LifeCycleObject_var = VORVar<LifeCycleObject>;
