// Opening, finding, creating and saving documents.
//
// Opening reads the document file and every file that must come with it (the
// documents its instances place, unless loading is prohibited, and with load
// mode 1 every document it points at), all or nothing: when one file is
// malformed the open fails with an error naming the file and the field, and
// the session is left as it was. The last error is kept for the caller.
#pragma once

#include "VORExport.h"

#include "VORDocId.h"
#include "VORDocument.h"
#include "VORResult.h"
#include "VORUnicodeString.h"
#include "VORUuid.h"

class VOR_EXPORT VORDocumentServices {
public:
  // Opens the document stored at path (or answers it when it is loaded
  // already). mode 1 opens it read-only. No reference is added.
  static HRESULT Open(const VORUnicodeString& path, VORDocument*& document, int mode = 0);
  // Opens the document an identifier designates (its environment gives the
  // path); the document keeps the identifier.
  static HRESULT Open(VORIDocId* identifier, VORDocument*& document, int mode = 0);
  // Opens with an explicit read-only flag.
  static HRESULT OpenDocument(const VORUnicodeString& path, VORDocument*& document,
                              int readOnly = 0);

  // A new, empty document of a type ("VORPart", "VORProduct", "VORDrawing", ...)
  // that has no file yet.
  static HRESULT New(const VORUnicodeString& type, VORDocument*& document);

  // Documents of the session: by storage name (any path of the file: it is
  // compared as a real path), by identifier (the identifier string), by file
  // name and UUID. 0 and the document, or E_FAIL and null.
  static HRESULT GetDocumentInSession(const VORUnicodeString& storageName, VORDocument*& document);
  static HRESULT GetDocumentInSession(VORIDocId* identifier, VORDocument*& document);
  static HRESULT GetDocumentInSession(const VORUnicodeString& fileName, const VORUuid& uuid,
                                      VORDocument*& document);

  // Saves a document to path. format is the document's own type (or empty) for
  // the document file, or an export format ("cgr"). flag 0 is a real save: the
  // document then lives at path, becomes unmodified and saved; flag 1 writes a
  // copy and leaves the document as it was. The file is written atomically.
  static HRESULT SaveAs(VORDocument* document, const VORUnicodeString& path,
                        const VORUnicodeString& format, int flag);

  // The error of the last failing open or save ("<file>: <field>: <problem>").
  static const VORUnicodeString& GetLastError();
};
