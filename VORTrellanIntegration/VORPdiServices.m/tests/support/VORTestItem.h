// An item with neutral answers (no path, no document, no children, not a
// root, empty names), for tests that hand items to the library: a test item
// derives from it and answers only what its test looks at.
#pragma once

#include "VORIDBItemInt.h"

class VORTestItem : public VORIDBItemInt {
public:
  VOR_QUERY_OWN(VORBaseUnknown, VORIDBItemInt)
  VORUnicodeString GetRealFullName() override { return {}; }
  VORDocument* GetDocument() override { return nullptr; }
  unsigned char IsDirtyInMemory() override { return 0; }
  HRESULT GetChildren(VORVar<VORIDBChildrenInt>&) override { return E_NOTIMPL; }
  int IsRoot() override { return 0; }
  int IsCFOType() override { return 0; }
  VORUnicodeString GetFileType() override { return {}; }
  VORUnicodeString GetItemType() override { return {}; }
  VORUnicodeString GetClassBehavior() override { return {}; }
  VORUnicodeString GetUUID() override { return {}; }
  HRESULT SetDesignCompareFlag(unsigned char, VORListValVORBaseUnknown_var&) override {
    return E_NOTIMPL;
  }
  unsigned char GetDesignCompareFlag() override { return 0; }
};
