// The host's report dialog: the errors and warnings of a reporter, shown
// together. Showing it records it (VORDialogs, kind "Reporter") with its title
// and one line per message: the message type, the document concerned and the
// message's text from its catalog with its parameters.
#pragma once

#include <vector>

#include "VORExport.h"

#include "VORDialogs.h"
#include "VORReporter.h"

#include <cstdint>

class VORDocument;

// The report dialog: the messages of a reporter, shown together.
class VOR_EXPORT VORFmuReporterDialogBox : public VORDlgWindow {
public:
  // A null reporter shows the session's reporter.
  VORFmuReporterDialogBox(VORDlgWindow* parent, const VORString& name,
                          const VORIReporter_var& reporter, VORDocument* document,
                          std::uint64_t style);

  void SetTitle(const VORUnicodeString& title) { _title = title; }
  const VORUnicodeString& GetTitle() const { return _title; }
  // 2 shows the dialog (and records it); other values hide it.
  void SetVisibility(int visibility);

  // The text the dialog shows for a reporter: one line per message, oldest
  // first, "<Type>: <file>: <message>" (no file for a message on no document).
  // A line break inside a message (a file name may hold one) is shown as
  // "\n" ("\r" for a carriage return), so that each message stays one line.
  static VORUnicodeString FormatMessages(VORIReporter* reporter);
  // The same messages one by one, without the line end, as they are.
  static std::vector<VORUnicodeString> MessageLines(VORIReporter* reporter);
  // The title a report dialog has until SetTitle.
  static const char* DefaultTitle() { return "Report"; }

private:
  VORIReporter_var _reporter;
  std::uint64_t _style;
  VORUnicodeString _title;
};
