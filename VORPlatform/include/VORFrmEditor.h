// Editors, windows and the window layout of the host's user interface.
//
// An editor shows one document in one or more windows of the layout and keeps
// what the user does there: the three sets of objects (selected, highlighted,
// preselected), the object the user works in, the undo stack and the command
// selector. The window layout belongs to the application frame, so editors
// exist only while the host runs interactive. An editor lives while a window
// shows it; closing its last window closes it: its sets, its undo stack and
// its active object are emptied and its document is let go.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORCommandSelector.h"
#include "VORDiaNoEngine.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORSetOfObjects.h"
#include "VORUnicodeString.h"

class VORDocument;
class VORFrmWindow;

// An editor of the session: the window that shows a document, its selection
// and undo stack.
class VOR_EXPORT VORFrmEditor : public VORBaseUnknown {
public:
  VORFrmEditor(const VORFrmEditor&) = delete;
  VORFrmEditor& operator=(const VORFrmEditor&) = delete;
  ~VORFrmEditor() override;

  const char* IsA() const override { return "VORFrmEditor"; }

  // The editor of the current window, or null.
  static VORFrmEditor* GetCurrentEditor();

  // The document shown (no reference added); null once the editor is closed.
  VORDocument* GetDocument() const { return _document; }
  bool IsClosed() const { return _closed; }

  // The three sets of objects, the undo stack and the command selector; null
  // once the editor is closed.
  VORCSO* GetCSO() const { return _closed ? nullptr : _cso.get(); }
  VORHSO* GetHSO() const { return _closed ? nullptr : _hso.get(); }
  VORPSO* GetPSO() const { return _closed ? nullptr : _pso.get(); }
  VORDiaNoEngine* GetNoEngine() const { return _closed ? nullptr : _undo.get(); }
  VORCommandSelector* GetCommandSelector() const { return _closed ? nullptr : _selector.get(); }

  // The object the user works in (a component edited in context): a path from
  // the document's root, or null when the user works on the whole document.
  VORPathElement* GetUIActiveObject() const { return _activeObject.get(); }
  HRESULT SetUIActiveObject(VORPathElement* path);
  // Back to working on the whole document (the active object is dropped).
  void ResetUIActiveObject() { _activeObject = nullptr; }

  // The windows of the current layout that show this editor, in layout order.
  VORList<VORFrmWindow*> GetWindows() const;

  // The live editors, oldest first.
  static VORList<VORFrmEditor*> GetAllEditors();

private:
  friend class VORFrmLayout;
  explicit VORFrmEditor(VORDocument* document);
  // Empties everything the editor holds and lets its document go.
  void Close();

  VORDocument* _document;
  VORBaseUnknown_var _documentRef;
  bool _closed = false;
  VORVar<VORCSO> _cso;
  VORVar<VORHSO> _hso;
  VORVar<VORPSO> _pso;
  VORVar<VORDiaNoEngine> _undo;
  VORVar<VORCommandSelector> _selector;
  VORPathElement_var _activeObject;
};

using VORFrmEditor_var = VORVar<VORFrmEditor>;

// One window of the layout; it shows an editor.
class VOR_EXPORT VORFrmWindow : public VORBaseUnknown {
public:
  VORFrmWindow(const VORFrmWindow&) = delete;
  VORFrmWindow& operator=(const VORFrmWindow&) = delete;
  ~VORFrmWindow() override;

  const char* IsA() const override { return "VORFrmWindow"; }
  // The editor shown (no reference added); null once the window is closed.
  VORFrmEditor* GetEditor() const { return _editor.get(); }
  // The title: the file name of the document, then ":" and the window's number
  // among the windows of its editor.
  const VORUnicodeString& GetTitle() const { return _title; }

private:
  friend class VORFrmLayout;
  VORFrmWindow(VORFrmEditor* editor, const VORUnicodeString& title)
      : _editor(editor), _title(title) {}
  VORFrmEditor_var _editor;
  VORUnicodeString _title;
};

// The windows of the application frame.
class VOR_EXPORT VORFrmLayout {
public:
  VORFrmLayout() = default;
  VORFrmLayout(const VORFrmLayout&) = delete;
  VORFrmLayout& operator=(const VORFrmLayout&) = delete;
  // Closes every window.
  ~VORFrmLayout();

  // The layout of the application frame, or null when the host runs without
  // user interface.
  static VORFrmLayout* GetCurrentLayout();

  // The windows, oldest first (no references added).
  VORList<VORFrmWindow*> GetWindowList() const;
  int GetWindowCount() const { return _windows.Size(); }

  // Opens a new editor on a loaded document in a new window, which becomes the
  // current one. Null for a null document or one that left the session.
  VORFrmWindow* OpenEditor(VORDocument* document);
  // Opens one more window on an open editor; it becomes the current one.
  VORFrmWindow* OpenWindow(VORFrmEditor* editor);
  // Closes a window; an editor left without window is closed. E_FAIL when the
  // window is not in the layout.
  HRESULT CloseWindow(VORFrmWindow* window);
  // Closes every window of an editor (and so the editor).
  void CloseEditor(VORFrmEditor* editor);
  // Closes the windows of every editor that shows document. Answers how many
  // editors were closed.
  int CloseEditorsOf(const VORDocument* document);
  void CloseAll();

  VORFrmWindow* GetCurrentWindow() const { return _current; }
  // E_FAIL when the window is not in the layout.
  HRESULT SetCurrentWindow(VORFrmWindow* window);

private:
  VORListValVORBaseUnknown_var _windows;
  VORFrmWindow* _current = nullptr;
};

// The host's frame context.
class VOR_EXPORT VORFrmContext {
public:
  // A new list of the live editors, oldest first; the caller deletes it.
  static VORList<VORFrmEditor*>* GetActiveEditorList();
};

// The first live editor (oldest first) that shows document, or null. Unlike a
// scan of the layout's windows it does not depend on the current layout.
VOR_EXPORT VORFrmEditor* VORAfrGetEditorFromDocument(const VORDocument* document);
