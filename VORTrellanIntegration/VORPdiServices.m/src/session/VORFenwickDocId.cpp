/*
 * Turns a file path into a document identifier by placing it between text marks, and gets the path
 * and version back by searching for those marks. The marks are shared static strings, filled by
 * the load hook and emptied by the unload hook, so they must be built before an identifier is made
 * or read. The constructor sets the identifier; GetPath and GetVersion parse it on first use and
 * keep the result in the object.
 */
#include "VORFenwickDocId.h"

#include "VORDictionary.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiServicesLoad.h"
#include "VORSystemServices.h"

namespace {
constexpr const char* kCategory = "VORFenwickDocId";

void LoadMarks() {
  VORFenwickDocId::BuildMarks();
}
void UnloadMarks() {
  VORFenwickDocId::ClearMarks();
}
VORPdiServicesHook marksHook(30, "identifier marks", &LoadMarks, &UnloadMarks);

VORBaseUnknown* Create(VORBaseUnknown*) {
  return VORFenwickDocId::CreateItself();
}

void Register() {
  VORLateTypes::Declare("VORFenwickDocId", "VORDocId");
  VORDictionary::Register("VORFenwickDocId", 1, "VORnull", VORIDocId::IID(), &Create);
  VORDictionary::Register("VORFenwickDocId", 1, "VORnull", VORIFenwickDocId::IID(), &Create);
}
// The framework's registrations go as a whole; running it twice is harmless.
void Unregister() {
  VORDictionary::UnregisterFramework("VORTrellanIntegration");
}
VORPdiServicesHook registerHook(10, "VORFenwickDocId", &Register, &Unregister);
} // namespace

VORUnicodeString VORFenwickDocId::_headerMark;
VORUnicodeString VORFenwickDocId::_separatorMark;
VORUnicodeString VORFenwickDocId::_pathMark;
VORUnicodeString VORFenwickDocId::_versionMark;
VORUnicodeString VORFenwickDocId::_versionValueMark;
VORUnicodeString VORFenwickDocId::_BeginMark;
VORUnicodeString VORFenwickDocId::_EndMark;

void VORFenwickDocId::BuildMarks() {
  _headerMark = "TRELLAN://";
  _separatorMark = "_TRL";
  _pathMark = "FILE_";
  _versionMark = "%VERS_";
  _versionValueMark = "1";
  // The composite marks come from the simple ones.
  _BeginMark = _headerMark + _separatorMark + _pathMark;
  _EndMark = _versionMark + _versionValueMark;
}

void VORFenwickDocId::ClearMarks() {
  for (VORUnicodeString* mark : {&_headerMark, &_separatorMark, &_pathMark, &_versionMark,
                                 &_versionValueMark, &_BeginMark, &_EndMark})
    mark->Clear();
}

// Text that cannot be turned into an identifier is kept as given, so GetPath can still return it
// as a plain path.
VORFenwickDocId::VORFenwickDocId(VORIDocEnvironment* environment, const VORUnicodeString& given,
                                 const VORUnicodeString& type)
    : VORDocId(environment, given, type) {
  VORPdiPerfoInstance timer(kCategory, "::VORFenwickDocId");
  VORUnicodeString identifier;
  if (SUCCEEDED(ComputeIdentifier(given, identifier)) && !identifier.IsEmpty())
    _identifier = identifier;
  else
    _identifier = given;
}

VORFenwickDocId::~VORFenwickDocId() {
  VORPdiPerfoInstance timer(kCategory, "::~VORFenwickDocId");
}

VORBaseUnknown* VORFenwickDocId::CreateItself(VORBaseUnknown*) {
  return static_cast<VORDocId*>(
      new VORFenwickDocId(nullptr, VORUnicodeString(), VORUnicodeString()));
}

HRESULT VORFenwickDocId::ComputeIdentifier(const VORUnicodeString& path,
                                           VORUnicodeString& identifier) {
  VORPdiPerfoInstance timer(kCategory, "::ComputeIdentifier");
  if (path.IsEmpty()) return E_FAIL;
  // Text with a version mark is taken as a finished identifier, which keeps it from being wrapped
  // twice.
  if (path.Search(_versionMark) >= 0) {
    identifier = path;
    return S_OK;
  }
  VORUnicodeString realPath;
  HRESULT hr = VORGetRealPath(path, realPath, 0);
  // When the real path cannot be found, the identifier is still built from the path as given, but
  // the failing code is returned, and the constructor then ignores it.
  const VORUnicodeString& used = SUCCEEDED(hr) && !realPath.IsEmpty() ? realPath : path;
  identifier = _BeginMark + used + _EndMark;
  return hr;
}

HRESULT VORFenwickDocId::RetrievePathFromId(const VORUnicodeString& identifier,
                                            VORUnicodeString& path) {
  VORPdiPerfoInstance timer(kCategory, "::RetrievePathFromId");
  if (identifier.IsEmpty()) return E_FAIL;
  // Without the header mark the text is a plain path and is returned unchanged.
  if (identifier.Search(_headerMark) < 0) {
    path = identifier;
    return S_OK;
  }
  int pathMark = identifier.Search(_pathMark);
  int versionMark = identifier.Search(_versionMark);
  if (pathMark < 0 || versionMark < 0) return E_FAIL;
  int start = pathMark + _pathMark.GetLength();
  // A version mark ahead of the end of the path mark leaves no path between them.
  if (versionMark < start) return E_FAIL;
  path = identifier.SubString(start, versionMark - start);
  return S_OK;
}

HRESULT VORFenwickDocId::GetPath(VORUnicodeString& path) {
  VORPdiPerfoInstance timer(kCategory, "::GetPath");
  // A failed parse leaves _path empty, so the next call tries again.
  if (_path.IsEmpty()) {
    HRESULT hr = RetrievePathFromId(_identifier, _path);
    if (FAILED(hr)) return hr;
  }
  path = _path;
  return S_OK;
}

HRESULT VORFenwickDocId::GetVersion(VORUnicodeString& version) {
  VORPdiPerfoInstance timer(kCategory, "GetVersion");
  if (_version.IsEmpty()) {
    int mark = _identifier.Search(_versionMark);
    if (mark < 0) return E_FAIL;
    // The version is all that follows the mark, "1" for an identifier built here.
    _version = _identifier.SubString(mark + _versionMark.GetLength());
  }
  version = _version;
  return S_OK;
}

HRESULT VORFenwickDocId::SetIdentifier(const VORUnicodeString& identifier) {
  VORPdiPerfoInstance timer(kCategory, "SetIdentifier");
  HRESULT hr = VORDocId::SetIdentifier(identifier);
  if (FAILED(hr)) return hr;
  // The path is replaced at once, because GetPath would otherwise go on returning the one it had
  // kept.
  return RetrievePathFromId(identifier, _path);
}
