// The children list interface, shared with the PDM side. Indices are 1-based.
#pragma once

#include "VORExport.h"

#include "VORIDBItemInt.h"
#include "VORLinkType.h"
#include "VORMathTransformation.h"

#include <cstdint>

// An abstract list whose entries pair a child item with a link type, optionally with an instance
// name, a position and a quantity, read back by index. Callers on both sides go through the
// virtual table, so adding, removing or reordering operations means rebuilding both.
class VOR_EXPORT VORIDBChildrenInt : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDBChildrenInt)

  virtual HRESULT RemoveAll() = 0;
  virtual int Locate(const VORIDBItemInt_var& child) = 0;
  // Written as VORVar<...> because the _var alias is declared only after the class.
  virtual HRESULT AppendChildren(const VORVar<VORIDBChildrenInt>& other) = 0;
  virtual HRESULT AddChild(const VORIDBItemInt_var& child, const VORLinkType* linkType,
                           const VORUnicodeString& instanceName,
                           const VORMathTransformation& position, int quantity) = 0;
  virtual HRESULT AddChild(const VORIDBItemInt_var& child, const VORLinkType* linkType) = 0;
  virtual HRESULT GetChild(int index, VORIDBItemInt_var& child) = 0;
  virtual const VORLinkType* GetLinkType(int index) = 0;
  // Returns a reference, so the string must outlive the call, and null cannot signal a bad index
  // as GetPosition's pointer could.
  virtual const VORUnicodeString& GetInstanceName(int index) = 0;
  virtual const VORMathTransformation* GetPosition(int index) = 0;
  virtual int GetQuantity(int index) = 0;
  virtual int Size() = 0;
  virtual HRESULT RemovePosition(int index) = 0;
  virtual HRESULT Remove(const VORIDBItemInt_var& child) = 0;
  virtual void SetFlag(std::int16_t flag) = 0;
  virtual std::int16_t GetFlag() = 0;
};

using VORIDBChildrenInt_var = VORVar<VORIDBChildrenInt>;
