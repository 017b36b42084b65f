// Application versions. Versions are internal strings "BRASKV<major>R<release>"
// ("BRASKV5R24"). Every document file records the oldest version able to read
// it ("minimalVersion", docs/document-format.md); saving writes the running
// application's version there.
#pragma once

#include "VORExport.h"

#include "VORResult.h"
#include "VORUnicodeString.h"

class VOR_EXPORT VersionManagement {
public:
  // The internal version of the running application.
  static VORUnicodeString GetCurrentVersion();
  // The version that first wrote document files of format 1: the minimal
  // version of a file that records none.
  static VORUnicodeString GetFirstVersion();
  // True for a well-formed internal version ("BRASKV" digits "R" digits).
  static bool IsInternalVersion(const VORUnicodeString& version);
};

// The minimal internal version needed to read a document file, read from the
// file without loading it. 0 and the version; E_FAIL (out left alone) when the
// file cannot be read as a document of the host's own formats.
VOR_EXPORT HRESULT VORGetMinimalVersionToRead(const VORUnicodeString& path,
                                              VORUnicodeString& version);
// The same, answering the version (empty on failure).
VOR_EXPORT VORUnicodeString GetMinimalVersionToRead(const VORUnicodeString& path);

// The host's persistency: which file types are its own document formats.
class VOR_EXPORT VOROmbPrivatePersistServices {
public:
  // 0 when type (a file extension such as "vorpart", any case) is one of the
  // host's own document formats; E_FAIL otherwise.
  static HRESULT IsPrivateFormat(const VORUnicodeString& type);
};
