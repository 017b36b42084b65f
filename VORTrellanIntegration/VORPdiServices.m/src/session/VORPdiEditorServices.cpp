#include "VORPdiEditorServices.h"

#include "VORClipboard.h"
#include "VORDiaNoEngine.h"
#include "VORDocument.h"
#include "VORFrmEditor.h"
#include "VORLifeCycleObject.h"
#include "VORPdiEnvVariableServices.h"

HRESULT VORPdiDocEditor(VORDocument* document, VORFrmEditor*& editor) {
  editor = nullptr;
  if (!document) return S_OK;
  if (VORPdiEnvVariableServices::UseVORAfrServices() == 1) {
    editor = VORAfrGetEditorFromDocument(document);
    return S_OK;
  }
  VORFrmLayout* layout = VORFrmLayout::GetCurrentLayout();
  if (!layout) return S_OK;
  for (VORFrmWindow* window : layout->GetWindowList()) {
    if (!window) continue;
    VORFrmEditor* shown = window->GetEditor();
    if (shown && shown->GetDocument() == document) {
      editor = shown;
      return S_OK;
    }
  }
  return S_OK;
}

void VORPdiCloseEditor(const VORFrmEditor* constEditor) {
  if (!constEditor || !constEditor->GetDocument()) return;
  // The host's editor operations are not const; the editor stays alive until
  // this function is done with it, even when its last window closes.
  VORFrmEditor_var editor(const_cast<VORFrmEditor*>(constEditor));
  VORDocument* document = editor->GetDocument();
  VORBaseUnknown_var keepDocument(document);

  VORPdiEmptyUndo();
  if (VORCSO* cso = editor->GetCSO()) cso->Empty(1);
  if (VORHSO* hso = editor->GetHSO()) hso->Empty(1);
  if (VORPSO* pso = editor->GetPSO()) pso->Empty(1);
  // The object the user worked in is a path into the document as well.
  editor->ResetUIActiveObject();
  if (VOROmbIsSourceDocument(document) == 1) {
    // Opening and closing the clipboard empties it.
    VOROpenClipboard();
    VORCloseClipboard();
  }
  LifeCycleObject_var lifeCycle(document);
  if (lifeCycle) lifeCycle->remove(0);
}

HRESULT VORPdiEmptyUndo() {
  if (VORDiaNoEngine* undo = VORDiaNoEngine::GetNoEngine()) undo->Empty();
  return S_OK;
}

void VORPdiEmptyUndoEditorsOfDocuments(const VORListPtrVORDocument& documents) {
  for (VORDocument* document : documents) {
    if (!document) continue;
    VORFrmEditor* editor = VORAfrGetEditorFromDocument(document);
    if (!editor) continue;
    if (VORDiaNoEngine* undo = editor->GetNoEngine()) undo->Empty();
  }
}
