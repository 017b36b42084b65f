#include "VORApplicationFrame.h"

#include "VORFrmEditor.h"
#include "VORLoadHooks.h"

namespace {

VORApplicationFrame* g_frame = nullptr;

void Unload() {
  VORApplicationFrame::DestroyFrame();
}
// Before the session closes (the session's own hook runs later at unload), so
// editors let their documents go first.
VORPlatformHook hook(85, "application frame", nullptr, &Unload);

} // namespace

VORApplicationFrame::VORApplicationFrame()
    : _mainWindow(std::make_unique<VORDlgWindow>(nullptr, "MainWindow")),
      _layout(std::make_unique<VORFrmLayout>()) {}

VORApplicationFrame::~VORApplicationFrame() {
  // Windows go before the main window they live in.
  _layout.reset();
}

VORApplicationFrame* VORApplicationFrame::GetFrame() {
  return g_frame;
}

VORApplicationFrame* VORApplicationFrame::CreateFrame() {
  if (!g_frame) {
    g_frame = new VORApplicationFrame;
    g_frame->AddRef();
  }
  return g_frame;
}

void VORApplicationFrame::DestroyFrame() {
  VORApplicationFrame* frame = std::exchange(g_frame, nullptr);
  if (!frame) return;
  // Editors are closed while the frame can still be found by nobody: code
  // they trigger sees the host in batch already.
  frame->_layout->CloseAll();
  frame->Release();
}

HRESULT VORApplicationFrame::get_Name(VORUnicodeString& name) {
  name = "BRASK";
  return S_OK;
}

HRESULT VORApplicationFrame::get_Visible(int& visible) {
  visible = 1;
  return S_OK;
}

void* VORApplicationFrame::QueryOwn(const VORIID& iid) {
  if (iid == VORIAApplication::IID())
    return _automation ? static_cast<VORIAApplication*>(this) : nullptr;
  return VORBaseUnknown::QueryOwn(iid);
}
