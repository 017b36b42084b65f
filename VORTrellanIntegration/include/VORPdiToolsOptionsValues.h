// Values of the integration's tools-options pages, asked of the settings
// module on every call (nothing is kept).
//
// Each accessor answers the setting's value, or E_FAIL (0x80004005) when it
// cannot be read; callers that only test for non-zero take a failure for a
// switched-on value.
#pragma once

#include "VORExport.h"

#include "VORResult.h"
#include "VORUnicodeString.h"

class VOR_EXPORT VORPdiToolsOptionsValues {
public:
  virtual ~VORPdiToolsOptionsValues();

  // Whether a revision other than the latest may be checked out.
  static int AllowCheckOutOfNonLatestRevision();
  // Whether the project dialog is forced on new documents.
  static int UseForceDisplayDlgBoxOnNewDocument();
  // The load context of links to PDM documents.
  static int LUMLinksLoadContext();
  // Whether quantities count active instances only.
  static int QuantityIsActiveOnly();

private:
  VORPdiToolsOptionsValues() = default;
};

// Sets both times of a file to now; the host's file-times result (E_FAIL for
// a missing file).
VOR_EXPORT HRESULT VORPdiTouch(VORUnicodeString& filePath);
