// Notification dialogs built from message catalog keys, and a direct lookup
// of one catalog message. A dialog named by key K in catalog C shows the
// message K.Title as title and K.Text as text; a missing message shows a
// fallback that names the key (and, for the text, the catalog).
#pragma once

#include "VORExport.h"

#include "VORDialogs.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <cstdint>

class VOR_EXPORT VORPdiDlgService {
public:
  // Shows the notification "VORPdiNotifyDialog" + suffix when show is non-zero
  // and the host has a frame; hands back the text either way. The dialog's
  // answer, or -1 when nothing was shown. parameters fill /p1, /p2, ... of the
  // text; nbParameters says how many there are (-1: as many as the message
  // names, which the caller then vouches for).
  static int DisplayNotify(const VORString& key, VORUnicodeString* parameters, std::uint64_t style,
                           const VORString& catalog, const int& show, VORUnicodeString& text,
                           VORString suffix, int nbParameters = -1);
  // The same, always shown when there is a frame, without handing back the text.
  static int DisplayNotify(const VORString& key, VORUnicodeString* parameters, std::uint64_t style,
                           const VORString& catalog, VORString suffix, int nbParameters = -1);
  // Without parameters, through VORPdiDisplayPanel (so not shown in a session
  // without user interface).
  static int DisplayNotify(const VORString& key, std::uint64_t style, const VORString& catalog,
                           VORString suffix);
};

// Shows a notification named dialogName on parent (the main window when null).
// 1 when the host has no frame or the engine uses no user interface; the
// dialog's answer; -1 when the dialog could not be made. extraText is
// appended to the text as it is.
VOR_EXPORT int VORPdiDisplayPanel(const VORString& dialogName, std::uint64_t style,
                                  const VORString& catalog, const VORString& titleKey,
                                  const VORUnicodeString& titleFallback, const VORString& textKey,
                                  const VORUnicodeString& textFallback, VORDlgWindow* parent,
                                  const VORUnicodeString& extraText, VORUnicodeString* parameters,
                                  int nbParameters);

// The message key of catalog, built with the parameters. 0; E_FAIL (message
// left alone) when the catalog cannot be loaded or has no such message.
// nbParameters as for DisplayNotify.
VOR_EXPORT HRESULT GetMessageInCatalog(const VORString& catalog, const VORString& key,
                                       VORUnicodeString* parameters, VORUnicodeString& message,
                                       int nbParameters = -1);
