// The host's dialogs. Nothing here blocks and nothing is drawn: every dialog
// that is shown is recorded (kind, name, parent, style, title, text, answer)
// in a list that tests and the command-line tool read, and its answer comes
// from what the caller configured beforehand (VORDialogAnswers), else from the
// dialog's default button.
#pragma once

#include "VORExport.h"

#include "VORUnicodeString.h"

#include <cstdint>
#include <vector>

// Notification styles (combinable: one icon, one set of buttons).
constexpr std::uint64_t VORDlgNfyInformation = 0x0001;
constexpr std::uint64_t VORDlgNfyWarning = 0x0002;
constexpr std::uint64_t VORDlgNfyError = 0x0004;
constexpr std::uint64_t VORDlgNfyQuestion = 0x0008;
constexpr std::uint64_t VORDlgNfyOK = 0x0100;
constexpr std::uint64_t VORDlgNfyOKCancel = 0x0200;
constexpr std::uint64_t VORDlgNfyYesNo = 0x0400;
constexpr std::uint64_t VORDlgNfyYesNoCancel = 0x0800;
constexpr std::uint64_t VORDlgNfyAbortRetryIgnore = 0x1000;

// Answers of a notification (the button pressed).
constexpr int VORDlgNfyAnswerOK = 1;
constexpr int VORDlgNfyAnswerCancel = 2;
constexpr int VORDlgNfyAnswerYes = 3;
constexpr int VORDlgNfyAnswerNo = 4;
constexpr int VORDlgNfyAnswerAbort = 5;
constexpr int VORDlgNfyAnswerRetry = 6;
constexpr int VORDlgNfyAnswerIgnore = 7;

// A window of the host's user interface: the main window, a dialog.
class VOR_EXPORT VORDlgWindow {
public:
  explicit VORDlgWindow(VORDlgWindow* parent, const VORString& name)
      : _parent(parent), _name(name) {}
  VORDlgWindow(const VORDlgWindow&) = delete;
  VORDlgWindow& operator=(const VORDlgWindow&) = delete;
  virtual ~VORDlgWindow() = default;

  VORDlgWindow* GetParent() const { return _parent; }
  const VORString& GetName() const { return _name; }

private:
  VORDlgWindow* _parent;
  VORString _name;
};

// One dialog as it was shown.
struct VOR_EXPORT VORDialogRecord {
  VORString kind; // "Notify", or what another host window records
  VORString name;
  VORString parentName; // empty without parent
  std::uint64_t style = 0;
  VORUnicodeString title;
  VORUnicodeString text;
  int answer = 0;
};

// The host's notification: a modal message with a title, a text, an icon and
// buttons. Make it with new, show it with DisplayBlocked, then hand it back
// with RequestDelayedDestruction (never delete it yourself).
class VOR_EXPORT VORDlgNotify : public VORDlgWindow {
public:
  VORDlgNotify(VORDlgWindow* parent, const VORString& name, std::uint64_t style);

  std::uint64_t GetStyle() const { return _style; }
  // Records the dialog and answers what the user "pressed".
  int DisplayBlocked(const VORUnicodeString& text, const VORUnicodeString& title);
  // The host destroys the dialog once the current event is over
  // (VORDialogs::RunDelayedDestructions, also run at platform unload).
  void RequestDelayedDestruction();

protected:
  ~VORDlgNotify() override;

private:
  friend class VORDialogs;
  std::uint64_t _style;
  bool _destructionRequested = false;
};

// What the user answers. Answers queued with Push are used first, in order;
// then the answer set for the dialog's name; then the default answer when
// one is set; else the dialog's default button (OK, Yes or Abort).
class VOR_EXPORT VORDialogAnswers {
public:
  static void Push(int answer);
  static void SetForName(const VORString& dialogName, int answer);
  static void SetDefault(int answer);
  // Drops every configured answer.
  static void Clear();
  // The answer a dialog of that name and style gets now (consumes a queued one).
  static int Next(const VORString& dialogName, std::uint64_t style);
};

// The record of shown dialogs, oldest first.
class VOR_EXPORT VORDialogs {
public:
  static const std::vector<VORDialogRecord>& Recorded();
  static void Record(const VORDialogRecord& record);
  static void ClearRecorded();
  // Destroys the notifications whose destruction was requested.
  static void RunDelayedDestructions();
  // Notifications waiting for their delayed destruction.
  static int PendingDestructions();
};
