// Whether loaded documents still match their files on disk: for one document
// or the whole session. Each problem found goes to the report window as a
// message naming the document's path.
#pragma once

#include "VORExport.h"

#include "VORResult.h"
#include "VORUnicodeString.h"

class VORDocument;

// Checks that loaded documents still match their files on disk.
class VOR_EXPORT VORPdiSessionServices {
public:
  enum SynchroProblemSeverity {
    NotChecked = 0,  // not a kind of document that is checked
    InStep = 1,      // the document matches its file
    OutOfStep = 2,   // the file changed since the session read it
    FileMissing = 3, // the file is gone
  };

  // 0 and the severity (left alone on an internal error, and for a host state
  // that is no problem); 0x80004005 for a null or unloaded document or an
  // internal error of the host check.
  static HRESULT CheckDocSynchroWithDisk(const VORDocument* document,
                                         SynchroProblemSeverity& severity);
  // Checks every document of the session in order. 0; 0x80004005 at a null
  // entry, an unloaded document or an internal error (the walk stops there).
  static HRESULT CheckSessionSynchroWithDisk();

private:
  VORPdiSessionServices() = default;
  static void ReportErrorWithDoc(const VORDocument* document, VORUnicodeString& key);
};
