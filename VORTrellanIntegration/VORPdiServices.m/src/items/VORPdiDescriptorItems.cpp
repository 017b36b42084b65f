// Items of files that are not loaded: the host's file descriptors and the
// document descriptors of the "Fenwick" environment.
#include "VOREDBChildrenInt.h"
#include "VORIFenwickDocEnv.h"
#include "VORPdiItemKinds.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiStructureRoutines.h"
#include "VORSystemServices.h"
#include "VORxPDMInternalDescriptor.h"

namespace {
VORxPDMInternalDescriptor* FileDescriptor(VORBaseUnknown* object) {
  // Null for an object of another class or for no object, so each caller tests the result.
  return dynamic_cast<VORxPDMInternalDescriptor*>(object);
}
} // namespace

// ---- File descriptors -------------------------------------------------------------------

VORUnicodeString VOREDBItemInt_FileDesc::GetRealFullName() {
  VORUnicodeString path;
  if (VORxPDMInternalDescriptor* descriptor = FileDescriptor(Object()))
    if (FAILED(descriptor->GetFullPath(path))) path.Clear();
  return path;
}

VORUnicodeString VOREDBItemInt_FileDesc::GetFileType() {
  VORPdiPerfoInstance timer("VOREDBItemInt_FileDesc", "GetFileType");
  VORUnicodeString hostName;
  if (VORxPDMInternalDescriptor* descriptor = FileDescriptor(Object())) {
    // A file whose type the host cannot tell is known by its extension.
    if (FAILED(descriptor->GetFileType(hostName)))
      hostName = VORGetFileExtension(GetRealFullName());
  }
  // Without a descriptor the empty name still goes through the mapping, so the mapping decides the
  // answer.
  return VORPdiMappedFileType(hostName);
}

int VOREDBItemInt_FileDesc::IsCFOType() {
  // The mode is tested first, so the file type is not worked out when components are not exposed.
  return GetExposeModeComponent() && GetFileType() == "VORProduct" ? 1 : 0;
}

VORUnicodeString VOREDBItemInt_FileDesc::GetUUID() {
  VORPdiPerfoInstance timer("VOREDBItemInt_FileDesc", "GetUUID");
  VORxPDMInternalDescriptor* descriptor = FileDescriptor(Object());
  // The test uses the mapped type, not the extension. Files of type "model" give an empty UUID
  // without the descriptor being asked for one.
  if (!descriptor || GetFileType() == "model") return {};
  VORUuid uuid;
  if (FAILED(descriptor->GetIdentifier(uuid))) return {};
  return uuid.UUID_to_chaine();
}

HRESULT VOREDBItemInt_FileDesc::GetChildren(VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("VORIDBItemInt", "FileDesc::GetChildren");
  // A kept list is served whatever the load mode. Without one, a call outside the scope gets an
  // empty list that is not kept; keeping it would hide the real children from a later call inside
  // the scope.
  if (GetCachedChildren(children)) return S_OK;
  // Reading the structure loads the file: only inside a children-load scope.
  if (!GetChildrenLoadMode()) return VOREDBChildrenInt::Create(children);
  HRESULT hr = VORPdiGetChildren_FileDesc(Object(), children);
  if (FAILED(hr) || !children) return E_FAIL;
  // Kept only after a successful read, so a failed one is tried again next time.
  KeepChildren(children);
  return S_OK;
}

// ---- Document descriptors -------------------------------------------------------------

VORUnicodeString VOREDBItemInt_DocDescriptor::GetRealFullName() {
  VORPdiPerfoInstance timer("VOREDBItemInt_DocDescriptor", "GetRealFullName");
  VORUnicodeString path;
  VORIFenwickDocDesc_var descriptor(Object());
  if (descriptor && FAILED(descriptor->GetFullPath(path))) path.Clear();
  return path;
}

VORUnicodeString VOREDBItemInt_DocDescriptor::GetFileType() {
  VORPdiPerfoInstance timer("VOREDBItemInt_DocDescriptor", "GetFileType");
  // The type rests on the extension alone; unlike the file descriptor above, this one is not asked
  // for a type.
  return VORPdiMappedFileType(VORGetFileExtension(GetRealFullName()));
}

VORUnicodeString VOREDBItemInt_DocDescriptor::GetUUID() {
  VORPdiPerfoInstance timer("VOREDBItemInt_DocDescriptor", "GetUUID");
  if (!_uuidComputed) {
    VORIFenwickDocDesc_var descriptor(Object());
    // A failure is remembered as well: the text is cleared, the flag is still set, and later calls
    // return the empty UUID without asking the descriptor again.
    if (descriptor && FAILED(descriptor->GetUUID(_uuid))) _uuid.Clear();
    _uuidComputed = 1;
  }
  return _uuid;
}

HRESULT VOREDBItemInt_DocDescriptor::GetChildren(VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("VOREDBItemInt_DocDescriptor", "GetChildren");
  // Each call makes a new empty list, so these items succeed with no children whatever the load
  // mode.
  return VOREDBChildrenInt::Create(children);
}
