// Finding and closing the editor that shows a document, and emptying the undo
// stacks that would keep references to documents about to be unloaded. These
// services never fail: a missing editor, layout, window or undo stack is
// simply skipped.
#pragma once

#include "VORExport.h"

#include "VORList.h"
#include "VORResult.h"

class VORDocument;
class VORFrmEditor;

// The editor that shows a document, or null. Always 0.
VOR_EXPORT HRESULT VORPdiDocEditor(VORDocument* document, VORFrmEditor*& editor);

// Closes an editor and lets go of what it holds on its document: the undo
// stack of the current editor, the editor's three sets of objects and its
// active object, the clipboard when it was copied from that document, and the
// document itself (removed from the session unless something still needs it).
// The editor must not be used afterwards.
VOR_EXPORT void VORPdiCloseEditor(const VORFrmEditor* editor);

// Empties the undo stack of the current editor. Always 0.
VOR_EXPORT HRESULT VORPdiEmptyUndo();
// Empties the undo stack of the editor of each document of the list.
VOR_EXPORT void VORPdiEmptyUndoEditorsOfDocuments(const VORListPtrVORDocument& documents);
