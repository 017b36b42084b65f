// What the user works on, as PDM items: the PDM side's engines use this class
// to answer their current-item operations. A selected object stands for the
// item of the document or component that owns it; without selection the
// document of the current editor stands in.
#pragma once

#include "VORBaseUnknown.h"
#include "VORExport.h"
#include "VORIDBItemInt.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VOR_EXPORT VORPdiEngineAdapterInt : public VORBaseUnknown {
public:
  VORPdiEngineAdapterInt() = default;
  VORPdiEngineAdapterInt(const VORPdiEngineAdapterInt&) = default;
  VORPdiEngineAdapterInt& operator=(const VORPdiEngineAdapterInt&) = default;
  ~VORPdiEngineAdapterInt() override;

  const char* IsA() const override { return "VORPdiEngineAdapterInt"; }

  // The item of the last selected object (walking its path towards the root
  // until an object stands for an item), else the active document's item.
  // Null when there is no editor.
  void GetCurrentItem(VORIDBItemInt_var& item);
  // GetCurrentItemsExcludeParents(items, 0).
  void GetCurrentItems(VORListValVORBaseUnknown_var& items);
  // Appends the items of the selected objects, the last selected first
  // (duplicates kept). excludeParents 0: each path is walked from its leaf
  // towards the root until an object stands for an item; non-zero: only the
  // leaf is tried. Answers the number of selected objects (0 without editor).
  static int GetCurrentItemsExcludeParents(VORListValVORBaseUnknown_var& items,
                                           unsigned char excludeParents);
  // The active document's item; item untouched when there is none.
  void GetCurrentDocAsItem(VORIDBItemInt_var& item);
  // Appends the documents of the selected items, each once; without selected
  // item the active document (unless it is saved and its file cannot be
  // read); when still empty, the editor's document unless it is a product.
  void GetCurrentDocsAsItems(VORListPtrVORDocument& documents);

  // A document or sheet: its item. A product: the item of its reference, or
  // of the document holding the reference. Else, or for null, E_FAIL.
  HRESULT GetPdiDBItemIntFromVORBaseUnknown(VORBaseUnknown_var& object, VORIDBItemInt_var& item);
  // VORPdiDBItemFromFullPath(path, item, 1); E_FAIL unless that gives an item.
  HRESULT GetPdiDBItemIntFromVORUnicodeString(const VORUnicodeString& path,
                                              VORIDBItemInt_var& item);

private:
  // The item a selected object stands for (null when none); always 0.
  static HRESULT GetDBItemIntFromPathElement(VORBaseUnknown* object, VORIDBItemInt_var& item);
};
