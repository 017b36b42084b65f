// File services of the host's user interface.
#pragma once

#include "VORExport.h"

#include "VORUnicodeString.h"

class VOR_EXPORT VORFmuServices {
public:
  // The document type extension of a file: the extension of its name, lower
  // case, when the file exists and the host can read it as a document of a
  // known type; empty otherwise (a missing file, a foreign file, no extension).
  static VORUnicodeString GetFileExtension(const VORUnicodeString& path);
  // The extension as written in the file name (the text after its last "."),
  // whether or not the host knows it; empty when the name has none.
  static VORUnicodeString GetFileExtensionName(const VORUnicodeString& path);
};

// The same as VORFmuServices::GetFileExtensionName.
inline VORUnicodeString GetFileExtensionName(const VORUnicodeString& path) {
  return VORFmuServices::GetFileExtensionName(path);
}
