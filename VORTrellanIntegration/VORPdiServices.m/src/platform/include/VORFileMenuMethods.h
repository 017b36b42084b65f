// The host's File menu: opening documents in editors.
#pragma once

#include "VORExport.h"

#include "VORDocId.h"

class VORDocument;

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
};
