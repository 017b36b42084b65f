/*
 * Collects errors and warnings for the session's reporter and shows them to the user in a dialog.
 * AddMessage and AddWarningMessage hand an error to VORReporterServices and leave one idle
 * subscription pending, so a burst of messages leads to one window, opened by OnIdleCB, after
 * which the reporter is reset. The free functions report without scheduling anything; their
 * messages wait for DisplayReporter or for an idle display that a manager message has requested.
 * The state is static and has no locking: the manager, the idle command with its flag, and the
 * cached display switch, which Unload puts back to their starting values.
 */
#include "VORPdiReportWindowManager.h"

#include "VORApplication.h"
#include "VORApplicationFrame.h"
#include "VORCallOnExit.h"
#include "VORDocument.h"
#include "VORFmuReporterDialogBox.h"
#include "VORMsgCatalog.h"
#include "VORPdiEngineOperations.h"
#include "VORPdiServicesLoad.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORSystemServices.h"

#include <cstdint>

namespace {

constexpr const char* kCatalog = "VORTrellanIntegration";
constexpr const char* kEmptyKey = "ERR_0001";

// The reporter display switch: 0xFFFF until read, then 0 when
// BRASK_FENWICK_NO_DISPLAY_REPORTER was defined at the first use, else 1.
std::uint16_t g_displayReporter = 0xFFFF;

bool ReporterSwitchedOn() {
  // 0xFFFF can be neither answer, so the environment is read once and the result kept until Load
  // or Unload sets the marker again. Changing the variable in between has no effect.
  if (g_displayReporter == 0xFFFF)
    g_displayReporter = VORGetEnv("BRASK_FENWICK_NO_DISPLAY_REPORTER") ? 0 : 1;
  return g_displayReporter != 0;
}

// The public methods take a const document while the reporting service is given a non-const
// object. A null document stays null.
VORBaseUnknown* AsObject(const VORDocument* document) {
  return const_cast<VORDocument*>(document);
}

VORError_var NewError(const VORUnicodeString& key, const VORUnicodeString& catalog) {
  // An empty key becomes ERR_0001. The const char* overload of AddErrorToReport turns a null key
  // into an empty one, so it ends up here too.
  VORString realKey = key.IsEmpty() ? VORString(kEmptyKey) : VORString(key.str());
  return VORError_var(new VORError(0, realKey, VORString(catalog.str())));
}

} // namespace

struct VORPdiReportWindowManagerAccess {
  static void Load() { g_displayReporter = 0xFFFF; }
  static void Unload() {
    using M = VORPdiReportWindowManager;
    // The subscription is removed while the command is still held; releasing the command first
    // would leave the application subscribed to an object that may be gone.
    if (M::_emptyCmd) {
      if (VORApplication* application = VORApplication::MainApplication())
        application->RemoveSubscribe(M::_emptyCmd, VORApplication::IdleNotification);
      M::_emptyCmd->Release();
      M::_emptyCmd = nullptr;
    }
    // With the flag at 0 and the pointers null, the first message after a new load creates the
    // manager and subscribes again.
    M::_CallbackAdded = 0;
    M::OnExit();
    g_displayReporter = 0xFFFF;
  }
};

namespace {
VORPdiServicesHook hook(60, "report window", &VORPdiReportWindowManagerAccess::Load,
                        &VORPdiReportWindowManagerAccess::Unload);
}

VORPdiReportWindowManager::VORPdiReportWindowManager() : VORCommand("") {}
VORPdiReportWindowManager::~VORPdiReportWindowManager() = default;

void VORPdiReportWindowManager::Initialize() {
  // AddMessage and AddWarningMessage call this every time, so the manager is created by the first
  // message and later calls return here.
  if (_ReportWindowManager) return;
  _ReportWindowManager = new VORPdiReportWindowManager;
  // This reference is the one that OnExit gives back.
  _ReportWindowManager->AddRef();
  VORCallOnExit(&OnExit, 3);
}

int VORPdiReportWindowManager::OnExit() {
  // Runs both from Unload and as the exit callback; the pointer is nulled after the release, so a
  // second run does nothing.
  if (_ReportWindowManager) _ReportWindowManager->Release();
  _ReportWindowManager = nullptr;
  return 0;
}

void VORPdiReportWindowManager::AddCallbackOnIdle() {
  // A display is already pending: ten messages before the next idle moment still give one
  // subscription.
  if (_CallbackAdded != 0) return;
  if (!_emptyCmd) {
    _emptyCmd = new VORCommand("PdiEmptyCmd");
    _emptyCmd->AddRef();
  }
  VORApplication* application = VORApplication::MainApplication();
  // The flag is set only when the subscription succeeds. Without an application, or after a
  // failure, it stays 0 and the next message tries again.
  if (application && SUCCEEDED(application->Subscribe(_emptyCmd, VORApplication::IdleNotification,
                                                      &OnIdleCB, nullptr)))
    _CallbackAdded = 1;
}

void VORPdiReportWindowManager::OnIdleCB(VORBaseUnknown*, void*) {
  // The subscription serves once. It is dropped before the window opens, so further idle
  // notifications do not open another one, and a message added meanwhile can subscribe anew. The
  // command itself is kept for reuse.
  if (_emptyCmd) {
    VORApplication::MainApplication()->RemoveSubscribe(_emptyCmd, VORApplication::IdleNotification);
    _CallbackAdded = 0;
  }
  DisplayReportWindow();
}

void VORPdiReportWindowManager::DisplayReportWindow() {
  VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
  if (!reporter || reporter->GetMessageCount() < 1) return;
  VORApplicationFrame* frame = VORApplicationFrame::GetFrame();
  // Without user interface the messages stay for the next display.
  if (!frame || !frame->GetMainWindow()) return;
  VORFmuReporterDialogBox dialog(frame->GetMainWindow(), "Reporting", VORIReporter_var(), nullptr,
                                 1024);
  dialog.SetVisibility(2);
  // Shown messages are cleared so that the next idle display starts with new ones only.
  // DisplayReporter does not do this.
  reporter->Reset();
}

HRESULT VORPdiReportWindowManager::AddMessage(const VORDocument* document, VORError* error,
                                              unsigned char isError) {
  Initialize();
  return _ReportWindowManager->AddMessageImpl(document, error, isError);
}

HRESULT VORPdiReportWindowManager::AddMessageImpl(const VORDocument* document, VORError* error,
                                                  unsigned char isError) {
  VORError_var reported(error);
  if (!reported) reported = VORError_var(new VORError(0, kCatalog, ""));
  if (!reported) return E_FAIL;
  // Overwrites the type the caller's error had: any nonzero isError makes it an Error, 0 a
  // Warning.
  reported->SetErrorType(isError != 0 ? VORError::Error : VORError::Warning);
  AddCallbackOnIdle();
  return VORReporterServices::CreateAndReportSaveLoadError(AsObject(document), reported.get());
}

HRESULT VORPdiReportWindowManager::AddWarningMessage(const VORDocument* document,
                                                     const VORUnicodeString& key,
                                                     const VORUnicodeString& catalog,
                                                     const VORUnicodeString& parameter) {
  Initialize();
  return _ReportWindowManager->AddWarningMessageImpl(document, key, catalog, parameter);
}

HRESULT VORPdiReportWindowManager::AddWarningMessage(const VORDocument* document,
                                                     const VORUnicodeString& key,
                                                     const VORUnicodeString& catalog) {
  return AddWarningMessage(document, key, catalog, VORUnicodeString());
}

HRESULT VORPdiReportWindowManager::AddWarningMessageImpl(const VORDocument* document,
                                                         const VORUnicodeString& key,
                                                         const VORUnicodeString& catalog,
                                                         const VORUnicodeString& parameter) {
  VORError_var error(new VORError(0, VORString(key.str()), VORString(catalog.str())));
  error->SetErrorType(VORError::Warning);
  // An empty parameter leaves slot 1 unset, which is how the overload without a parameter works.
  if (!parameter.IsEmpty()) error->SetNLSParameter(1, parameter);
  // The result is not passed on: the caller gets S_OK whatever the reporter answers, whereas
  // AddMessageImpl returns that answer.
  VORReporterServices::CreateAndReportSaveLoadError(AsObject(document), error.get());
  AddCallbackOnIdle();
  return S_OK;
}

// ---- Free functions ---------------------------------------------------------------

HRESULT AddErrorToReport(const VORBaseUnknown_var& object, const VORUnicodeString& key,
                         const VORUnicodeString& catalog) {
  // With the display switched off the message is dropped and the call still counts as a success.
  // The two other overloads do not consult the switch.
  if (!ReporterSwitchedOn()) return S_OK;
  VORDocument* document = nullptr;
  // An object that is not linkable is still reported, with a null document.
  if (VORILinkableObject_var linkable{object}) document = linkable->GetDocument();
  VORError* error = nullptr;
  AddErrorToReport(document, key, error, catalog);
  // The overload called above leaves a reference for its caller, given back here. The pointer is
  // still null if no error could be made.
  if (error) error->Release();
  return S_OK;
}

HRESULT AddErrorToReport(VORDocument* document, const VORUnicodeString& key, VORError*& error,
                         const VORUnicodeString& catalog) {
  VORError_var made = NewError(key, catalog);
  if (!made) return E_FAIL;
  made->SetErrorType(VORError::Warning);
  error = made.get();
  error->AddRef(); // the caller's reference
  return VORReporterServices::CreateAndReportSaveLoadError(document, made.get());
}

HRESULT AddErrorToReport(const char* key, const char*, const char* parameter) {
  VORError_var error = NewError(key ? VORUnicodeString(key) : VORUnicodeString(), kCatalog);
  if (!error) return E_FAIL;
  error->SetErrorType(VORError::Warning);
  // The parameter is part of the message: it is set before the error is
  // handed to the reporter, which keeps the message as it is then.
  if (parameter) error->SetNLSParameter(1, parameter);
  return VORReporterServices::CreateAndReportSaveLoadError(nullptr, error.get());
}

// S_OK means shown or switched off, S_FALSE that there was nothing to show, and E_FAIL that the
// session, the reporter or the main window is missing. The messages stay in the reporter until
// ResetReporter or an idle display clears them.
HRESULT DisplayReporter(const VORUnicodeString& title) {
  if (!ReporterSwitchedOn()) return S_OK;
  if (!VORSession::GetPtrSession()) return E_FAIL;
  VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
  if (!reporter) return E_FAIL;
  if (reporter->GetMessageCount() < 1) return S_FALSE;
  VORApplicationFrame* frame = VORApplicationFrame::GetFrame();
  if (!frame || !frame->GetMainWindow()) return E_FAIL;
  VORFmuReporterDialogBox dialog(frame->GetMainWindow(), "Reporting", VORIReporter_var(), nullptr,
                                 1024);
  if (!title.IsEmpty()) dialog.SetTitle(title);
  dialog.SetVisibility(2);
  return S_OK;
}

HRESULT ResetReporter() {
  if (!ReporterSwitchedOn()) return S_OK;
  VORSession* session = VORSession::GetPtrSession();
  if (!session) return E_FAIL;
  void* raw = nullptr;
  HRESULT query = session->QueryInterface(VORIReporter::IID(), &raw);
  if (FAILED(query)) return query;
  // QueryInterface has already counted a reference for raw; Adopt takes that one over, so no
  // separate release follows.
  VORIReporter_var reporter = VORIReporter_var::Adopt(static_cast<VORIReporter*>(raw));
  if (!reporter) return E_FAIL;
  return reporter->Reset();
}

int DisplayCriticalMessage(VORListValVORUnicodeString& lines, VORString& prefix) {
  // Returns 1 when there is no user interface and nothing was shown, 0 once the dialog has been
  // displayed.
  if (VORPdiUseUI() == 0) return 1;
  VORUnicodeString title = VORMsgCatalog::BuildMessage(kCatalog, "CriticalError.Title", nullptr, 0,
                                                       "Critical abnormal situation");
  VORUnicodeString intro =
      VORMsgCatalog::BuildMessage(kCatalog, prefix + ".Intro.Text", nullptr, 0, "Warning!\n");
  VORUnicodeString body;
  // Each line gets its own line break: "A" and "B" give "A\nB\n". An empty list gives a single
  // break, which keeps the introduction and the conclusion apart.
  for (const VORUnicodeString& line : lines)
    body += line + "\n";
  if (lines.Size() == 0) body = "\n";
  VORUnicodeString conclusion = VORMsgCatalog::BuildMessage(
      kCatalog, prefix + ".Msg.Text", nullptr, 0,
      "The operation in progress has probably failed. You should cancel it if possible.\n You "
      "had better disconnect Trellan and exit BRASK!");
  VORApplicationFrame* frame = VORApplicationFrame::GetFrame();
  // Created on the heap because its destruction is requested through RequestDelayedDestruction
  // after the display, not done by leaving this scope.
  auto* dialog = new VORDlgNotify(frame ? frame->GetMainWindow() : nullptr,
                                  "Critical Error on Unload", 0x10100200);
  dialog->DisplayBlocked(intro + body + conclusion, title);
  dialog->RequestDelayedDestruction();
  return 0;
}
