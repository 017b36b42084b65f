// Implicit loading of the documents that an opened document points at.
// ProhibitLoad forbids it until ResetDefault: an opened product then keeps its
// components unloaded.
#pragma once

#include "VORExport.h"

class VOR_EXPORT VORBindParameters {
public:
  static void ProhibitLoad();
  static void ResetDefault();
  static bool IsLoadProhibited();
};
