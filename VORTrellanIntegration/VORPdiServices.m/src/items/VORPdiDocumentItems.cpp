// Items of loaded documents: parts, products, drawings and every other type.
#include "VORDocument.h"
#include "VORPdiItemKinds.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiStructureRoutines.h"
#include "VORProduct.h"
#include "VORSystemServices.h"

HRESULT VOREDBItemInt_Doc::GetChildren(VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("VORIDBItemInt", "Doc::GetChildren");
  return CachedChildren(children, [this](VORIDBChildrenInt_var& list) {
    // Duplicates are allowed here, whereas a drawing with sheets not exposed passes 0 to the same
    // routine.
    return VORPdiGetChildren_Doc(GetDocument(), list, /*allowDuplicates=*/1,
                                 /*resolveContextLinks=*/0);
  });
}

VORUnicodeString VOREDBItemInt_Doc::GetFileType() {
  return AnswerInScope(ScopeAnswer::FileType, [this] {
    VORUnicodeString hostName;
    VORUnicodeString extension = VORGetFileExtension(GetRealFullName());
    // Decided by extension before the document is looked at, so its class plays no part. The
    // comparison is with upper-case text.
    if (extension == "NCGM") {
      hostName = extension;
    } else if (VORDocument* document = GetDocument()) {
      // A raster document goes by its extension, since the class name would not tell one raster
      // format from another. Other documents go by class name.
      hostName = document->IsAKindOf("VORRaster") ? extension : VORUnicodeString(document->IsA());
    }
    // With no document and an extension other than NCGM, the name is still empty when it reaches
    // the mapping.
    return VORPdiMappedFileType(hostName);
  });
}

HRESULT VOREDBItemInt_DocPart::GetChildren(VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("VORIDBItemInt", "DocPart::GetChildren");
  return CachedChildren(children, [this](VORIDBChildrenInt_var& list) {
    return VORPdiGetChildren_Part(GetDocument(), list);
  });
}

HRESULT VOREDBItemInt_DocProduct::GetChildren(VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("VORIDBItemInt", "DocProduct::GetChildren");
  return CachedChildren(children, [this](VORIDBChildrenInt_var& list) {
    VORIProduct_var root = PrdGiveDocRootProduct(GetDocument());
    // A product document without a root product is a failure, not an empty list.
    if (!root) return E_FAIL;
    return VORPdiGetChildren_RootProduct(root, list);
  });
}

int VOREDBItemInt_DocProduct::IsCFOType() {
  return GetExposeModeComponent() ? 1 : 0;
}

HRESULT VOREDBItemInt_DocDrawing::GetChildren(VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("VORIDBItemInt", "DocDrawing::GetChildren");
  // With sheets exposed, the drawing routine supplies the children; otherwise they are the
  // documents the drawing links to.
  if (GetExposeModeSheet()) {
    return CachedChildren(children, [this](VORIDBChildrenInt_var& list) {
      return VORPdiGetChildren_Drawing(GetDocument(), list);
    });
  }
  // This branch looks up and keeps the list by hand, and so can return the routine's own failure
  // code.
  if (GetCachedChildren(children)) return S_OK;
  // Each linked document once per link type.
  HRESULT hr = VORPdiGetChildren_Doc(GetDocument(), children, /*allowDuplicates=*/0,
                                     /*resolveContextLinks=*/0);
  if (FAILED(hr)) return hr;
  // Success without a list becomes a failure, so a null list is not kept.
  if (!children) return E_FAIL;
  KeepChildren(children);
  return S_OK;
}

int VOREDBItemInt_DocDrawing::IsCFOType() {
  return GetExposeModeComponent() ? 1 : 0;
}
