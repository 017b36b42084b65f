/*
 * Turns a text of names separated by slashes into a path of objects and adds it to what an editor
 * has selected. The text is split into names, which are then followed through the instances of the
 * root product or through the sheets and views of a drawing. The path starts with the root or
 * drawing itself, so a text without names selects that. Failures come back as a code with a
 * readable message. A separate function tells whether a document is the one being edited.
 */
#include "VORSelection.h"

#include "VORDocument.h"
#include "VORDrawing.h"
#include "VORFrmEditor.h"
#include "VORProduct.h"

#include <vector>

namespace {

// The names of a path. "\\/" stands for a "/" inside a name and "\\\\" for a
// backslash, so that every instance name can be written; any other
// backslash is a character of the name.
std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> parts;
  if (names.empty()) return parts;
  std::string name;
  for (std::size_t i = 0; i < names.size(); ++i) {
    char c = names[i];
    // The text a\/b/c gives the names "a/b" and "c". A trailing slash, as in "a/", adds an empty
    // name, which VORBuildSelectedPath refuses.
    if (c == '\\' && i + 1 < names.size() && (names[i + 1] == '/' || names[i + 1] == '\\')) {
      name.push_back(names[++i]);
    } else if (c == '/') {
      parts.push_back(std::move(name));
      name.clear();
    } else {
      name.push_back(c);
    }
  }
  parts.push_back(std::move(name));
  return parts;
}

HRESULT ProductPath(VORPrdObject* root, const std::vector<VORUnicodeString>& names,
                    VORPathElement_var& path, VORUnicodeString& error) {
  path->AddChildElement(static_cast<VORIProduct*>(root));
  VORPrdObject* current = root;
  VORUnicodeString walked;
  for (const VORUnicodeString& name : names) {
    VORList<VORIProduct_var> instances;
    current->GetChildren(instances);
    VORPrdObject* found = nullptr;
    for (const VORIProduct_var& instance : instances) {
      VORUnicodeString instanceName;
      // The first match wins when siblings share a name; instances without a name are passed over.
      if (SUCCEEDED(instance->GetPrdInstanceName(instanceName)) && instanceName == name) {
        found = dynamic_cast<VORPrdObject*>(instance.get());
        break;
      }
    }
    if (!found) {
      error = walked.IsEmpty() ? "no instance \"" + name + "\" in the root product"
                               : "no instance \"" + name + "\" under \"" + walked + "\"";
      if (!walked.IsEmpty() && current->GetRole() == VORPrdObject::Role::Instance &&
          !current->GetReference())
        error += " (its reference is not loaded)";
      return E_FAIL;
    }
    path->AddChildElement(static_cast<VORIProduct*>(found));
    walked = walked.IsEmpty() ? name : walked + "/" + name;
    current = found;
  }
  return S_OK;
}

HRESULT DrawingPath(VORDrwDrawing* drawing, const std::vector<VORUnicodeString>& names,
                    VORPathElement_var& path, VORUnicodeString& error) {
  path->AddChildElement(static_cast<VORILinkableObject*>(drawing));
  if (names.empty()) return S_OK;
  if (names.size() > 2) {
    error = "a drawing path is a sheet name and at most a view name";
    return E_FAIL;
  }
  for (VORDrwSheet* sheet : drawing->Sheets()) {
    // The first sheet of that name decides: when it lacks the view, the search ends there without
    // trying a later sheet of the same name.
    if (sheet->Name() != names[0]) continue;
    path->AddChildElement(static_cast<VORILinkableObject*>(sheet));
    if (names.size() == 1) return S_OK;
    for (VORDrwView* view : sheet->Views()) {
      if (view->Name() != names[1]) continue;
      path->AddChildElement(static_cast<VORILinkableObject*>(view));
      return S_OK;
    }
    error = "no view \"" + names[1] + "\" on sheet \"" + names[0] + "\"";
    return E_FAIL;
  }
  error = "no sheet \"" + names[0] + "\" in the drawing";
  return E_FAIL;
}

// The document holding the reference of a product object, or null.
VORDocument* ReferenceDocument(VORBaseUnknown* object) {
  VORIProduct_var product(object);
  if (!product) return nullptr;
  VORIProduct_var reference;
  if (FAILED(product->GetReferenceProduct(reference)) || !reference) return nullptr;
  VORILinkableObject_var linkable(reference);
  return linkable ? linkable->GetDocument() : nullptr;
}

} // namespace

HRESULT VORBuildSelectedPath(VORDocument* document, const VORUnicodeString& names,
                             VORPathElement_var& path, VORUnicodeString& error) {
  path = nullptr;
  if (!document || document->IsNull()) {
    error = "no document to select in";
    return E_FAIL;
  }
  std::vector<VORUnicodeString> parts;
  for (std::string& part : SplitNames(names.str()))
    parts.emplace_back(std::move(part));
  for (const VORUnicodeString& part : parts)
    if (part.IsEmpty()) {
      error = "empty name in the path \"" + names + "\"";
      return E_FAIL;
    }
  // Built apart from path, because the helpers may have added some elements before they fail; the
  // caller then still sees null.
  VORPathElement_var built(new VORPathElement);
  HRESULT hr = E_FAIL;
  if (VORPrdObject* root = document->GetRootProduct())
    hr = ProductPath(root, parts, built, error);
  else if (VORDrwDrawing* drawing = document->GetDrawing())
    hr = DrawingPath(drawing, parts, built, error);
  else
    error = "a " + document->GetType() + " document has nothing to select in";
  if (FAILED(hr)) return hr;
  path = built;
  return S_OK;
}

HRESULT VORSelectPath(VORFrmEditor* editor, const VORUnicodeString& names,
                      VORUnicodeString& error) {
  VORCSO* cso = editor ? editor->GetCSO() : nullptr;
  if (!cso) {
    error = "no editor to select in";
    return E_FAIL;
  }
  VORPathElement_var path;
  HRESULT hr = VORBuildSelectedPath(editor->GetDocument(), names, path, error);
  if (FAILED(hr)) return hr;
  return cso->AddElement(path.get());
}

// What is being edited inside the editor takes precedence over the editor's own document: with a
// part active inside an assembly, the part's document is the active one. activeDocument is written
// only when the answer is false, and can then be null.
bool IsActiveDocument(VORFrmEditor* editor, VORDocument* document, VORDocument*& activeDocument) {
  VORDocument* active = editor ? editor->GetDocument() : nullptr;
  if (VORPathElement* object = editor ? editor->GetUIActiveObject() : nullptr)
    if (VORDocument* edited = ReferenceDocument(object->GetLeaf())) active = edited;
  if (active == document) return true;
  activeDocument = active;
  return false;
}
