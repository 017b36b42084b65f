// The host application's frame: its main window, its window layout and the
// automation application object. The host runs interactive while a frame
// exists and in batch (no user interface) while it does not; the process
// starts in batch, and tests or the tool create the frame when they need the
// interactive behaviour.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORDialogs.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <memory>

class VORFrmLayout;

// The host application as scripts see it.
class VOR_EXPORT VORIAApplication : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIAApplication)
  virtual HRESULT get_Name(VORUnicodeString& name) = 0;
  // 1 while the application shows its main window.
  virtual HRESULT get_Visible(int& visible) = 0;
};

using VORIAApplication_var = VORVar<VORIAApplication>;

// The application frame: present in an interactive session, absent in batch mode.
class VOR_EXPORT VORApplicationFrame : public VORIAApplication {
public:
  VORApplicationFrame(const VORApplicationFrame&) = delete;
  VORApplicationFrame& operator=(const VORApplicationFrame&) = delete;

  // The frame, or null when the host runs without user interface.
  static VORApplicationFrame* GetFrame();
  // Starts the user interface: creates the frame, its main window (named
  // "MainWindow") and an empty window layout. Answers the frame (the existing
  // one when there is already one).
  static VORApplicationFrame* CreateFrame();
  // Back to batch: closes every window and editor, then destroys the frame.
  static void DestroyFrame();

  // The top window that dialogs use as parent; never null while the frame lives.
  VORDlgWindow* GetMainWindow() const { return _mainWindow.get(); }
  // The frame's window layout; never null while the frame lives.
  VORFrmLayout* GetLayout() const { return _layout.get(); }

  // Whether the frame answers VORIAApplication (a host built without
  // automation does not). On at creation.
  void SetAutomationAvailable(bool available) { _automation = available; }

  const char* IsA() const override { return "VORApplicationFrame"; }

  HRESULT get_Name(VORUnicodeString& name) override;
  HRESULT get_Visible(int& visible) override;

  ~VORApplicationFrame() override;

protected:
  void* QueryOwn(const VORIID& iid) override;

private:
  VORApplicationFrame();

  std::unique_ptr<VORDlgWindow> _mainWindow;
  std::unique_ptr<VORFrmLayout> _layout;
  bool _automation = true;
};
