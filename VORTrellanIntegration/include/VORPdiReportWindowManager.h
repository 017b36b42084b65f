// The report window: errors and warnings met while the integration works on
// documents go to the session's reporter, and the user sees them together in
// one report dialog when the application next becomes idle. Also the free
// functions that feed, show and clear the same reporter directly, and the
// blocking message of critical situations.
#pragma once

#include "VORExport.h"

#include "VORCommandSelector.h"
#include "VORList.h"
#include "VORReporter.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VORDocument;

// The report window: collects errors and warnings and shows them at idle time.
class VOR_EXPORT VORPdiReportWindowManager : public VORCommand {
public:
  ~VORPdiReportWindowManager() override;

  // Reports error against document (none when null); a null error becomes a
  // new internal error. Its type is 1 (error) when isError is non-zero, else
  // 3 (warning). The report dialog follows at the next idle time. The result
  // of the host reporting call; the caller keeps its reference to error.
  static HRESULT AddMessage(const VORDocument* document, VORError* error, unsigned char isError);
  // Reports a warning of a catalog message, with parameter as its parameter 1
  // when it is not empty. Always 0.
  static HRESULT AddWarningMessage(const VORDocument* document, const VORUnicodeString& key,
                                   const VORUnicodeString& catalog,
                                   const VORUnicodeString& parameter);
  static HRESULT AddWarningMessage(const VORDocument* document, const VORUnicodeString& key,
                                   const VORUnicodeString& catalog);

  // The manager's state, for tests and the tool: whether the single instance
  // exists and whether an idle subscription is pending.
  static bool HasInstance() { return _ReportWindowManager != nullptr; }
  static int IsCallbackAdded() { return _CallbackAdded; }

private:
  friend struct VORPdiReportWindowManagerAccess;
  VORPdiReportWindowManager();

  static void Initialize();
  static void AddCallbackOnIdle();
  static void OnIdleCB(VORBaseUnknown* owner, void* data);
  static void DisplayReportWindow();
  static int OnExit();
  HRESULT AddMessageImpl(const VORDocument* document, VORError* error, unsigned char isError);
  HRESULT AddWarningMessageImpl(const VORDocument* document, const VORUnicodeString& key,
                                const VORUnicodeString& catalog, const VORUnicodeString& parameter);

  static inline VORPdiReportWindowManager* _ReportWindowManager = nullptr;
  static inline VORCommand* _emptyCmd = nullptr;
  static inline int _CallbackAdded = 0;
};

// Reports the message key of catalog against the document of object (when it
// lives in one) as a warning. Always 0; does nothing while the reporter is
// switched off (BRASK_FENWICK_NO_DISPLAY_REPORTER defined).
VOR_EXPORT HRESULT AddErrorToReport(const VORBaseUnknown_var& object, const VORUnicodeString& key,
                                    const VORUnicodeString& catalog);
// Reports the message key ("ERR_0001" when empty) of catalog against document
// as a warning and hands the error out (one reference for the caller). The
// result of the host reporting call.
VOR_EXPORT HRESULT AddErrorToReport(VORDocument* document, const VORUnicodeString& key,
                                    VORError*& error, const VORUnicodeString& catalog);
// Reports the message key ("ERR_0001" when empty) of the integration's
// catalog with parameter as its parameter 1, against no document. The second
// argument is not used. The result of the host reporting call.
VOR_EXPORT HRESULT AddErrorToReport(const char* key, const char* unused, const char* parameter);
// Shows the session reporter's messages in the report dialog, with title when
// it is not empty; the reporter keeps them. 0 shown (or switched off); 1
// nothing to show; 0x80004005 without session, reporter or main window.
VOR_EXPORT HRESULT DisplayReporter(const VORUnicodeString& title);
// Empties the session reporter: the reset's result; 0 while switched off;
// 0x80004005 without session or reporter.
VOR_EXPORT HRESULT ResetReporter();
// The blocking message of a critical situation: the catalog texts of
// prefix + ".Intro.Text" and prefix + ".Msg.Text" around the lines. 1 when the
// application runs without user interface (nothing shown), else 0.
VOR_EXPORT int DisplayCriticalMessage(VORListValVORUnicodeString& lines, VORString& prefix);
