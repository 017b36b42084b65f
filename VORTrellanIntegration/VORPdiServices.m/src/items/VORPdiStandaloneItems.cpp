// The items that are components of their own: unreachable paths and proxies.
#include "VOREDBChildrenInt.h"
#include "VOREDBItemInt_Proxy.h"
#include "VORPdiItemKinds.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiStructureRoutines.h"
#include "VORSystemServices.h"

namespace {
// An empty path and one that cannot be resolved both give an empty string; the failure itself is
// not passed on.
VORUnicodeString RealPathOrEmpty(const VORUnicodeString& path) {
  VORUnicodeString real;
  if (path.IsEmpty() || FAILED(VORGetRealPath(path, real, 0))) return {};
  return real;
}
} // namespace

// ---- Unreachable ---------------------------------------------------------------------

VOREDBItemInt_Unreachable::VOREDBItemInt_Unreachable(const VORUnicodeString& path)
    : _realFullName(RealPathOrEmpty(path)) {}

// There is nothing to read below a path that was not reached, so the caller gets a newly created
// list, and a failure to create it is returned.
HRESULT VOREDBItemInt_Unreachable::GetChildren(VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("VORIDBItemInt", "Unreachable::GetChildren");
  return VOREDBChildrenInt::Create(children);
}

VORUnicodeString VOREDBItemInt_Unreachable::GetFileType() {
  int dot = _realFullName.SearchLast(".");
  // A name without a dot and a name ending in one both count as having no extension. With "part."
  // the dot is at 4 and the length is 5, so 4 + 1 >= 5 and the type mapped from "" is returned.
  if (dot < 0 || dot + 1 >= _realFullName.GetLength()) return VORPdiMappedFileType("");
  return VORPdiMappedFileType(_realFullName.SubString(dot + 1));
}

// ---- Proxy -----------------------------------------------------------------------------

VORDocument* VOREDBItemInt_Proxy::GetDocument() {
  VORPdiPerfoInstance timer("VORIDBItemInt", "Proxy::GetDocument");
  // A proxy has no document behind it even when its path is known, so callers must be ready for
  // null.
  return nullptr;
}

unsigned char VOREDBItemInt_Proxy::IsDirtyInMemory() {
  VORPdiPerfoInstance timer("VORIDBItemInt", "Proxy::IsDirtyInMemory");
  return 0;
}

VORUnicodeString VOREDBItemInt_Proxy::GetRealFullName() {
  VORPdiPerfoInstance timer("VORIDBItemInt", "Proxy::GetRealFullName");
  return _realFullName;
}

HRESULT VOREDBItemInt_Proxy::GetChildren(VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("VORIDBItemInt", "Proxy::GetChildren");
  // Without a list (its computation failed at creation) there is nothing
  // true to hand over; say so rather than leave the caller's handle as it was.
  if (!_children) {
    children = nullptr;
    return E_FAIL;
  }
  // The list stored by CreateProxyItem is handed out; the source is not asked again.
  children = _children;
  return S_OK;
}

int VOREDBItemInt_Proxy::IsRoot() {
  VORPdiPerfoInstance timer("VORIDBItemInt", "Proxy::IsRoot");
  return 0;
}

int VOREDBItemInt_Proxy::IsCFOType() {
  VORPdiPerfoInstance timer("VORIDBItemInt", "Proxy::IsCFOType");
  return 1;
}

VORUnicodeString VOREDBItemInt_Proxy::GetFileType() {
  VORPdiPerfoInstance timer("VOREDBItemInt_Proxy", "GetFileType");
  return _fileType;
}

VORUnicodeString VOREDBItemInt_Proxy::GetItemType() {
  VORPdiPerfoInstance timer("VORIDBItemInt", "Proxy::GetItemType");
  return _itemType;
}

VORUnicodeString VOREDBItemInt_Proxy::GetClassBehavior() {
  VORPdiPerfoInstance timer("VOREDBItemInt_Proxy", "GetClassBehavior");
  return _classBehavior;
}

VORUnicodeString VOREDBItemInt_Proxy::GetUUID() {
  VORPdiPerfoInstance timer("VOREDBItemInt_Proxy", "GetUUID");
  return _uuid;
}

// Takes path, UUID and types from the source once, at creation. The proxy's getters answer from
// these stored values later, so they do not follow changes of the source.
HRESULT CreateProxyItem(VORIDBItemInt_var& source, VORIDBItemInt_var& proxy) {
  // Without a source this still reports success and leaves the caller's proxy handle as it was; a
  // caller has to test the handle, not only the result.
  if (!source) return S_OK;
  VORUnicodeString fullName = source->GetRealFullName();
  // The path may come out empty when it cannot be resolved; the proxy is created all the same.
  auto* item =
      new VOREDBItemInt_Proxy(RealPathOrEmpty(fullName), source->GetUUID(), source->GetItemType(),
                              source->GetFileType(), source->GetClassBehavior());
  proxy = VORIDBItemInt_var(item);

  // The children are frozen now, while what the source stands for is loaded.
  VORIDBChildrenInt_var unused;
  // The handle filled here is dropped, and the list that counts is written straight into the item
  // below.
  item->GetCachedChildren(unused);
  if (VOREDBItemIntAdapter::GetChildrenLoadMode())
    VORPdiGetChildren_Proxy(source, item->_children);
  else
    VOREDBChildrenInt::Create(item->_children);
  // The results of the two calls above are not returned. If the list is still null after them, it
  // shows later, when GetChildren on the proxy returns E_FAIL.
  return S_OK;
}
