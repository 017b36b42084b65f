// Small objects the engine tests hand to the engine entry points.
#pragma once

#include "VORIDBItemInt.h"
#include "VORPdiEngineInt.h"

// An item that only has to be itself: the engine entry points never look
// inside the items they forward.
class EngineTestItem : public VORIDBItemInt {
public:
  VOR_QUERY_OWN(VORBaseUnknown, VORIDBItemInt)
  VORUnicodeString GetRealFullName() override { return "/test/item.vorpart"; }
  VORDocument* GetDocument() override { return nullptr; }
  unsigned char IsDirtyInMemory() override { return 0; }
  HRESULT GetChildren(VORVar<VORIDBChildrenInt>&) override { return E_NOTIMPL; }
  int IsRoot() override { return 0; }
  int IsCFOType() override { return 0; }
  VORUnicodeString GetFileType() override { return ""; }
  VORUnicodeString GetItemType() override { return ""; }
  VORUnicodeString GetClassBehavior() override { return ""; }
  VORUnicodeString GetUUID() override { return ""; }
  HRESULT SetDesignCompareFlag(unsigned char, VORListValVORBaseUnknown_var&) override {
    return E_NOTIMPL;
  }
  unsigned char GetDesignCompareFlag() override { return 0; }
};

class EngineTestProgress : public VORIProgressTaskUI {
public:
  VOR_QUERY_OWN(VORBaseUnknown, VORIProgressTaskUI)
  HRESULT SetProgress(int) override { return S_OK; }
  HRESULT SetRange(int, int) override { return S_OK; }
  HRESULT SetComment(const VORUnicodeString&) override { return S_OK; }
};
