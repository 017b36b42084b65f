// The PDM item interface, shared with the PDM side (integration interfaces).
// Operations in slot order.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORList.h"
#include "VORUnicodeString.h"

class VORDocument;
class VORIDBChildrenInt;

// The PDM item interface: what the PDM side asks of every item (names, types,
// UUID, children, dirty state).
class VOR_EXPORT VORIDBItemInt : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDBItemInt)

  virtual VORUnicodeString GetRealFullName() = 0;
  virtual VORDocument* GetDocument() = 0;
  virtual unsigned char IsDirtyInMemory() = 0;
  virtual HRESULT GetChildren(VORVar<VORIDBChildrenInt>& children) = 0;
  virtual int IsRoot() = 0;
  virtual int IsCFOType() = 0;
  virtual VORUnicodeString GetFileType() = 0;
  virtual VORUnicodeString GetItemType() = 0;
  virtual VORUnicodeString GetClassBehavior() = 0;
  virtual VORUnicodeString GetUUID() = 0;
  virtual HRESULT SetDesignCompareFlag(unsigned char flag,
                                       VORListValVORBaseUnknown_var& visited) = 0;
  virtual unsigned char GetDesignCompareFlag() = 0;
};

using VORIDBItemInt_var = VORVar<VORIDBItemInt>;
