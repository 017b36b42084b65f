// The read-only attribute of files.
#pragma once

#include "VORExport.h"

#include "VORResult.h"
#include "VORUnicodeString.h"

class VOR_EXPORT VORPdiFileAttributesServices {
public:
  // 0 when the file is read-only afterwards (also when it already was);
  // 0x80004005 when the file does not exist or its attributes cannot be written.
  static HRESULT SetReadOnly(VORUnicodeString path);
  // 0 when the file is writable afterwards (also when it already was);
  // 0x80004005 when the file does not exist or its attributes cannot be written.
  static HRESULT UnSetReadOnly(VORUnicodeString path);
  // 1 when the file is read-only, 0 when it is writable, 0x80004005 when it
  // does not exist.
  static int IsReadOnly(VORUnicodeString path);
};
