// Work modes of a loaded product structure. The root product of a loaded
// product document is in one of two modes: "VisuMode" (the structure is shown
// from its visualisation data), the mode of a document opened from its file,
// or "ProdMode" (the product data itself is worked on), the mode of a new
// document. The mode belongs to the loaded document: opening the file again
// starts in "VisuMode".
#pragma once

#include "VORExport.h"

#include "VORProduct.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VOR_EXPORT VORPrdWorkModeServices {
public:
  static constexpr const char* VisuMode = "VisuMode";
  static constexpr const char* ProdMode = "ProdMode";

  // 0 and the mode of a root product; E_FAIL (mode left alone) for a null
  // handle, an instance, a component, the root product of a part, or a
  // document that left the session.
  static HRESULT CurrentWorkMode(const VORIProduct_var& product, VORUnicodeString& mode);
  // Switches a root product to "VisuMode" or "ProdMode": 0 when switched,
  // S_FALSE when it was in that mode already, E_INVALIDARG for another name,
  // E_FAIL for a product that has no work mode (as CurrentWorkMode).
  static HRESULT ChangeWorkMode(const VORIProduct_var& product, const VORUnicodeString& mode);
};
