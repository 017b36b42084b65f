/*
 * Manages editors and the windows that show them. Opening a document creates an editor with a
 * first window, and closing the last window on an editor closes the editor, which then lets go of
 * its document. Live editors stand in one process-wide list of raw pointers, while a layout holds
 * its windows and remembers the current one. A watcher subscribed to the session closes a
 * document's editors when its removal is announced; OpenEditor makes sure it is attached before
 * creating an editor.
 */
#include "VORFrmEditor.h"

#include "VORApplicationFrame.h"
#include "VORDocument.h"
#include "VORDocumentNotification.h"
#include "VORLoadHooks.h"
#include "VORSession.h"
#include "VORSystemServices.h"

#include <algorithm>
#include <vector>

namespace {

// The live editors, oldest first.
std::vector<VORFrmEditor*>& Editors() {
  static std::vector<VORFrmEditor*> editors;
  return editors;
}

// Closes the editors of a document that leaves the session, however it leaves:
// an editor never shows a document that is no longer loaded.
class RemovalWatcher : public VOREventSubscriber {
public:
  void Watch() {
    VORSession* session = VORSession::GetPtrSession();
    // Being attached to the same session is not enough: the callback registry may have been
    // emptied since, so the subscription itself is counted too. If it is gone, the code below
    // subscribes again.
    if (!session || (session == _session && VORCountCallbacks(this) > 0)) return;
    if (_session) RemoveCallbacksOn(this, _session, nullptr, nullptr);
    _session = session;
    VORAddCallbackFunction(
        this, session, session->GetRemoveEventName(),
        [](VORCallbackEvent, void*, VORNotification* notification, VORSubscriberData, VORCallback) {
          auto* removal = dynamic_cast<VORDocumentNotification*>(notification);
          // The layout is looked up when the event arrives, not captured at subscription, so the
          // callback holds no pointer to a layout that may have been replaced.
          VORFrmLayout* layout = VORFrmLayout::GetCurrentLayout();
          if (removal && layout) layout->CloseEditorsOf(removal->GiveDocument());
        },
        nullptr);
  }
  void Stop() {
    if (_session) RemoveCallbacksOn(this, _session, nullptr, nullptr);
    _session = nullptr;
  }

private:
  VORSession* _session = nullptr;
};

// Never destroyed: the callback registry may be gone at process exit.
RemovalWatcher& Watcher() {
  static RemovalWatcher* watcher = new RemovalWatcher;
  return *watcher;
}

void Unload() {
  // Detaches but keeps the watcher, so a later OpenEditor can attach it again.
  Watcher().Stop();
}
VORPlatformHook hook(86, "editors", nullptr, &Unload);

} // namespace

// ---- VORFrmEditor ----------------------------------------------------------

VORFrmEditor::VORFrmEditor(VORDocument* document)
    : _document(document), _documentRef(document), _cso(new VORCSO), _hso(new VORHSO),
      _pso(new VORPSO), _undo(new VORDiaNoEngine), _selector(new VORCommandSelector) {
  // The list holds a plain pointer, not a reference. Close takes it out again, and the destructor
  // calls Close, so no entry outlives its editor.
  Editors().push_back(this);
}

VORFrmEditor::~VORFrmEditor() {
  Close();
}

VORFrmEditor* VORFrmEditor::GetCurrentEditor() {
  VORFrmLayout* layout = VORFrmLayout::GetCurrentLayout();
  VORFrmWindow* window = layout ? layout->GetCurrentWindow() : nullptr;
  return window ? window->GetEditor() : nullptr;
}

HRESULT VORFrmEditor::SetUIActiveObject(VORPathElement* path) {
  if (_closed) return E_FAIL;
  _activeObject = path;
  return S_OK;
}

// Windows are searched in the current layout alone; an editor shown in another layout gives an
// empty list here.
VORList<VORFrmWindow*> VORFrmEditor::GetWindows() const {
  VORList<VORFrmWindow*> windows;
  VORFrmLayout* layout = VORFrmLayout::GetCurrentLayout();
  if (!layout) return windows;
  for (VORFrmWindow* window : layout->GetWindowList())
    if (window && window->GetEditor() == this) windows.Append(window);
  return windows;
}

VORList<VORFrmEditor*> VORFrmEditor::GetAllEditors() {
  VORList<VORFrmEditor*> editors;
  for (VORFrmEditor* editor : Editors())
    editors.Append(editor);
  return editors;
}

// May run more than once, as when the last window closes the editor and the destructor follows;
// the flag makes later calls do nothing. It is set before the cleanup, so a nested call during the
// cleanup returns at once.
void VORFrmEditor::Close() {
  if (_closed) return;
  _closed = true;
  std::erase(Editors(), this);
  _cso->Empty(1);
  _hso->Empty(1);
  _pso->Empty(1);
  _undo->Empty();
  _selector->DeactivateAll();
  _activeObject = nullptr;
  _document = nullptr;
  _documentRef = nullptr;
}

// ---- VORFrmWindow ----------------------------------------------------------

VORFrmWindow::~VORFrmWindow() = default;

// ---- VORFrmLayout ----------------------------------------------------------

VORFrmLayout::~VORFrmLayout() {
  CloseAll();
}

VORFrmLayout* VORFrmLayout::GetCurrentLayout() {
  VORApplicationFrame* frame = VORApplicationFrame::GetFrame();
  return frame ? frame->GetLayout() : nullptr;
}

VORList<VORFrmWindow*> VORFrmLayout::GetWindowList() const {
  VORList<VORFrmWindow*> windows;
  for (const VORBaseUnknown_var& window : _windows)
    windows.Append(static_cast<VORFrmWindow*>(window.get()));
  return windows;
}

VORFrmWindow* VORFrmLayout::OpenEditor(VORDocument* document) {
  if (!document || document->IsNull()) return nullptr;
  Watcher().Watch();
  VORFrmEditor_var editor(new VORFrmEditor(document));
  return OpenWindow(editor.get());
}

VORFrmWindow* VORFrmLayout::OpenWindow(VORFrmEditor* editor) {
  // A closed editor has no document, so this check also protects the DisplayName call below.
  if (!editor || editor->IsClosed()) return nullptr;
  VORUnicodeString fileName = VORGetFileName(editor->GetDocument()->DisplayName());
  // Counts the windows that already show this editor: the first window of a file "a.x" is titled
  // "a.x:1", and a second one opened while the first is still there "a.x:2".
  int number = editor->GetWindows().Size() + 1;
  auto* window = new VORFrmWindow(editor, fileName + ":" + VORUnicodeString::FromInt(number));
  _windows.Append(VORBaseUnknown_var(window));
  _current = window;
  return window;
}

// Removes the window from the list first, then picks a new current window, and closes the editor
// last, once it is known that no other window here shows it. A window that is not in this layout
// gives E_FAIL and changes nothing.
HRESULT VORFrmLayout::CloseWindow(VORFrmWindow* window) {
  int position = 0;
  for (int i = 1; i <= _windows.Size(); ++i)
    if (_windows[i].get() == window) position = i;
  if (position == 0) return E_FAIL;
  // The window stays alive until its editor was dealt with.
  VORBaseUnknown_var keep = _windows[position];
  _windows.RemovePosition(position);
  // If the current window goes, the last one in the list takes over. Positions count from 1, so
  // Size() is the index of the last window.
  if (_current == window)
    _current =
        _windows.Size() ? static_cast<VORFrmWindow*>(_windows[_windows.Size()].get()) : nullptr;
  VORFrmEditor_var editor = window->_editor;
  // Cleared before the search, so the closed window no longer refers to the editor; the local
  // reference keeps the editor alive until the end.
  window->_editor = nullptr;
  bool shownElsewhere = false;
  for (VORFrmWindow* other : GetWindowList())
    if (other->GetEditor() == editor.get()) shownElsewhere = true;
  if (editor && !shownElsewhere) editor->Close();
  return S_OK;
}

void VORFrmLayout::CloseEditor(VORFrmEditor* editor) {
  if (!editor) return;
  // Closing the windows may drop the other references to the editor, yet it is still used after
  // the loop.
  VORFrmEditor_var keep(editor);
  // GetWindowList returns a copy, so CloseWindow can shorten _windows during the loop.
  for (VORFrmWindow* window : GetWindowList())
    if (window->GetEditor() == editor) CloseWindow(window);
  // An editor without window (its windows were closed in another layout).
  editor->Close();
}

int VORFrmLayout::CloseEditorsOf(const VORDocument* document) {
  if (!document) return 0;
  int closed = 0;
  // Goes through a copy of the editor list, because each CloseEditor removes an entry from the
  // original.
  for (VORFrmEditor* editor : VORFrmEditor::GetAllEditors()) {
    if (editor->GetDocument() != document) continue;
    CloseEditor(editor);
    ++closed;
  }
  return closed;
}

void VORFrmLayout::CloseAll() {
  // Each CloseWindow call shortens the list by one, which ends the loop. Working from the back
  // means the windows close in the reverse of their order in the list.
  while (_windows.Size())
    CloseWindow(static_cast<VORFrmWindow*>(_windows[_windows.Size()].get()));
}

HRESULT VORFrmLayout::SetCurrentWindow(VORFrmWindow* window) {
  for (const VORBaseUnknown_var& held : _windows) {
    if (held.get() == window) {
      _current = window;
      return S_OK;
    }
  }
  return E_FAIL;
}

// ---- free functions -----------------------------------------------------------

VORList<VORFrmEditor*>* VORFrmContext::GetActiveEditorList() {
  // Allocates a new list on each call; the caller has to delete it. The editors in it are not
  // owned by the list.
  return new VORList<VORFrmEditor*>(VORFrmEditor::GetAllEditors());
}

VORFrmEditor* VORAfrGetEditorFromDocument(const VORDocument* document) {
  if (!document) return nullptr;
  // The list is ordered by creation, so if several editors show the document, the oldest is
  // returned.
  for (VORFrmEditor* editor : Editors())
    if (editor->GetDocument() == document) return editor;
  return nullptr;
}
