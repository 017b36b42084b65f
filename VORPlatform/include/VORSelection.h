// What the user's clicks put in an editor's selection, and which document the
// user is working in.
//
// A click in the product tree selects a path: the document's root product,
// then each instance down to the clicked one. A click on a sheet or a view of
// a drawing selects the drawing's root, the sheet and the view. Paths are
// written as names from the root, separated by "/": instance names
// ("Crankshaft.1/Piston.2") in a part or product, a sheet name and
// optionally a view name ("Sheet.1/Front") in a drawing. The empty path
// selects the root alone. Inside a name, a "/" is written as a backslash
// and "/", and a backslash followed by "/" or by a backslash as two
// backslashes: the instance named "Rod/Left.1" is selected by "Rod\/Left.1".
#pragma once

#include "VORExport.h"
#include "VORResult.h"
#include "VORSetOfObjects.h"
#include "VORUnicodeString.h"

class VORDocument;
class VORFrmEditor;

// The path of objects that a click on names gives in document. On failure
// E_FAIL and an error naming the part of the path that leads nowhere.
VOR_EXPORT HRESULT VORBuildSelectedPath(VORDocument* document, const VORUnicodeString& names,
                                        VORPathElement_var& path, VORUnicodeString& error);

// Adds that path to the editor's selection (after what is selected already),
// as one more click with the control key held would.
VOR_EXPORT HRESULT VORSelectPath(VORFrmEditor* editor, const VORUnicodeString& names,
                                 VORUnicodeString& error);

// Whether document is the document the user works in. That is the editor's
// document, unless the user edits a component of it in context (the editor's
// UI-active object): then it is the document of that component's reference.
// When the answer is false, activeDocument is the active one; when true it
// is document.
VOR_EXPORT bool IsActiveDocument(VORFrmEditor* editor, VORDocument* document,
                                 VORDocument*& activeDocument);
