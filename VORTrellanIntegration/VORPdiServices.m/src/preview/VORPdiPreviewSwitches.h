// The environment values the previews look up once per process (until the
// library is unloaded).
#pragma once

#include "VORUnicodeString.h"

class VORPdiPreviewSwitches {
public:
  // "BRASK_FENWICK_CGMOLD" is defined: drawings go to CGM through the older export.
  static bool CgmOld();
  // The printers folder of the older CGM export ("VORPrintersPath").
  static const VORUnicodeString& PrintersPath();
};
