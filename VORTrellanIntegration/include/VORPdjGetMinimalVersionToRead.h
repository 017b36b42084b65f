// Version information of documents: the minimal application version needed to
// read a file or a loaded document, in the host's internal form ("BRASKV5R21")
// or converted to the external form through the release table.
#pragma once

#include "VORExport.h"

#include "VORResult.h"
#include "VORUnicodeString.h"

class VORDocument;

// One row of the release table: internal key ("5.21"), short and long
// release names. The table ends with a row whose key is null.
struct VORPdjReleaseRow {
  const char* key;
  const char* shortName;
  const char* longName;
};
// The release table.
VOR_EXPORT const VORPdjReleaseRow* VORPdjGetReleaseTable();

// external := internal with the internal version (without "BRASK") replaced
// by its short release name; unchanged when the key matches no row. Every
// "BRASK" is removed from internal (the caller's string changes). Always 0.
VOR_EXPORT HRESULT VORPdjGetExternalVersionFromInternalVersion(VORUnicodeString& internal,
                                                               VORUnicodeString& external);

// The minimal internal version of a file: 0 and the version for the host's
// own document formats; 0x80004005 (output left alone) for a path without
// file type, the persistency test's failure for other types.
VOR_EXPORT HRESULT VORPdjGetMinimalInternalVersionToRead(const VORUnicodeString& path,
                                                         VORUnicodeString& version);
// Of a loaded document: the running version for a document never saved, or
// modified (dirty status other than 0, or mapping-dirty; analysis documents
// excepted); else its file's. 0x80004005 for a null document.
VOR_EXPORT HRESULT VORPdjGetMinimalInternalVersionToRead(const VORDocument* document,
                                                         VORUnicodeString& version);
// The same two, converted to the external version.
VOR_EXPORT HRESULT VORPdjGetMinimalVersionToRead(const VORUnicodeString& path,
                                                 VORUnicodeString& version);
VOR_EXPORT HRESULT VORPdjGetMinimalVersionToRead(const VORDocument* document,
                                                 VORUnicodeString& version);
