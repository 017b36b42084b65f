// The host's File menu: opening documents in editors.
#pragma once

#include "VORExport.h"

#include "VORDocId.h"
#include "VORUnicodeString.h"

#include <cstdint>

class VORDocument;
class VORDlgWindow;
class VORIFmuDocChooser;

// The host's File menu operations that the library calls (open and show).
class VOR_EXPORT VORFileMenuMethods {
public:
  // Opens the document an identifier designates and shows it: the window of
  // an editor that shows it already becomes the current one, else (show 1) a
  // new editor opens on it in a new window. readOnly 1 opens it read-only.
  // With reportErrors 1 a failure is reported in the session's reporter
  // (catalog "VORFileMenu", key "OpenFailed", parameter 1 the open's error).
  // Answers the document (no reference added), or null when it could not be
  // opened or the host runs without user interface.
  static VORDocument* Open(VORIDocId* identifier, int readOnly, int show, int reportErrors);
  // A new document chooser (VORDocChooser.h) on parent, named name, with a
  // style and the identifier it starts from (may be null). reserved is kept
  // for the host's signature. 0 and the chooser (one reference, for the
  // caller); E_FAIL and null while the host runs without user interface.
  static HRESULT CreateDocChooser(VORDlgWindow* parent, const VORString& name, int reserved,
                                  std::uint64_t style, VORIDocId* start,
                                  VORIFmuDocChooser*& chooser);
};
