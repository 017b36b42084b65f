#include "VOREDBItemIntAdapter.h"

#include "items/VORPdiScopeMemo.h"

#include "VORDocument.h"
#include "VOREDBChildrenInt.h"
#include "VORIDBItemInPDM.h"
#include "VORPdiClassBehaviors.h"
#include "VORPdiItemKinds.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiServicesLoad.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORStorageManager.h"
#include "VORSystemServices.h"

#include <unordered_map>

int VOREDBItemIntAdapter::_ChildrenLoadMode = 0;
long VOREDBItemIntAdapter::_ChildrenLoadModeID = 1;
unsigned long long VOREDBItemIntAdapter::_ScopeSerial = 1;
int VOREDBItemIntAdapter::_ExposeModeComponent = 1;
int VOREDBItemIntAdapter::_ExposeModeSheet = 1;
int VOREDBItemIntAdapter::_SaveAttributeLinks = 1;

// The answers kept for one scope. Copies of an item start without any: a
// copy may extend another object.
struct VOREDBItemIntAdapter::ScopeAnswers {
  unsigned long long serial = 0;
  int exposeModeComponent = 0;
  int exposeModeSheet = 0;
  unsigned known = 0; // one bit per ScopeAnswer
  VORUnicodeString values[static_cast<int>(ScopeAnswer::Count)];
};

VOREDBItemIntAdapter::VOREDBItemIntAdapter() = default;

VOREDBItemIntAdapter::VOREDBItemIntAdapter(const VOREDBItemIntAdapter& other)
    : VORBaseUnknown(other), VORIDBItemInt(other), _cachedChildren(other._cachedChildren),
      _cacheSerial(other._cacheSerial), _designCompareFlag(other._designCompareFlag) {}

VOREDBItemIntAdapter& VOREDBItemIntAdapter::operator=(const VOREDBItemIntAdapter& other) {
  VORIDBItemInt::operator=(other);
  _cachedChildren = other._cachedChildren;
  _cacheSerial = other._cacheSerial;
  _designCompareFlag = other._designCompareFlag;
  _scopeAnswers.reset();
  _extendedDocumentKnown = false;
  return *this;
}

VOREDBItemIntAdapter::~VOREDBItemIntAdapter() = default;

const VORUnicodeString* VOREDBItemIntAdapter::KeptAnswer(ScopeAnswer which) {
  ScopeAnswers* kept = _scopeAnswers.get();
  if (!kept || kept->serial != _ScopeSerial || kept->exposeModeComponent != _ExposeModeComponent ||
      kept->exposeModeSheet != _ExposeModeSheet)
    return nullptr;
  int at = static_cast<int>(which);
  return kept->known & (1u << at) ? &kept->values[at] : nullptr;
}

const VORUnicodeString& VOREDBItemIntAdapter::KeepAnswer(ScopeAnswer which,
                                                         VORUnicodeString answer) {
  if (!_scopeAnswers) _scopeAnswers = std::make_unique<ScopeAnswers>();
  ScopeAnswers& kept = *_scopeAnswers;
  if (kept.serial != _ScopeSerial || kept.exposeModeComponent != _ExposeModeComponent ||
      kept.exposeModeSheet != _ExposeModeSheet) {
    kept.serial = _ScopeSerial;
    kept.exposeModeComponent = _ExposeModeComponent;
    kept.exposeModeSheet = _ExposeModeSheet;
    kept.known = 0;
  }
  int at = static_cast<int>(which);
  kept.values[at] = std::move(answer);
  kept.known |= 1u << at;
  return kept.values[at];
}

// ---- Default answers -------------------------------------------------------------

int VOREDBItemIntAdapter::IsRoot() {
  return 1;
}

int VOREDBItemIntAdapter::IsCFOType() {
  return 0;
}

VORUnicodeString VOREDBItemIntAdapter::GetItemType() {
  return AnswerInScope(ScopeAnswer::ItemType, [this] { return GetFileType(); });
}

VORUnicodeString VOREDBItemIntAdapter::GetClassBehavior() {
  return AnswerInScope(ScopeAnswer::ClassBehavior, [this] {
    VORUnicodeString behavior;
    VORPdiGetClassBehaviorFromTrellanType(GetItemType(), behavior);
    return behavior;
  });
}

unsigned char VOREDBItemIntAdapter::GetDesignCompareFlag() {
  return _designCompareFlag;
}

HRESULT VOREDBItemIntAdapter::SetDesignCompareFlag(unsigned char flag,
                                                   VORListValVORBaseUnknown_var& visited) {
  VORIDBItemInt_var self(this);
  VORBaseUnknown_var selfHandle(self);
  if (visited.Locate(selfHandle)) return S_OK;
  visited.Append(selfHandle);

  // Only items in the PDM state the comparison works on are marked, and the
  // sub-tree of any other item stays hidden from the walk.
  VORIDBItemInPDM_var inPDM(self.get());
  if (!inPDM) return S_OK;
  int state = -2;
  inPDM->GetPDMState(state);
  if (state != -1) return S_OK;
  _designCompareFlag = flag;

  VORIDBChildrenInt_var children;
  if (FAILED(GetChildren(children)) || !children) return E_FAIL;
  int size = children->Size();
  for (int i = 1; i <= size; ++i) {
    VORIDBItemInt_var child;
    children->GetChild(i, child);
    if (child) child->SetDesignCompareFlag(flag, visited);
  }
  return S_OK;
}

// ---- Children cache ----------------------------------------------------------------

bool VOREDBItemIntAdapter::GetCachedChildren(VORIDBChildrenInt_var& children) {
  if (_cacheSerial != _ScopeSerial || _ChildrenLoadMode <= 0) {
    _cachedChildren = nullptr;
    _cacheSerial = _ScopeSerial;
  }
  if (!_cachedChildren) return false;
  children = _cachedChildren;
  return true;
}

void VOREDBItemIntAdapter::KeepChildren(VORIDBChildrenInt_var& children) {
  // An item is never its own child.
  children->Remove(VORIDBItemInt_var(this));
  if (_ChildrenLoadMode <= 0) return;
  // A kept list stays as long as the scope: without the room it grew into.
  if (auto* own = dynamic_cast<VOREDBChildrenInt*>(children.get())) own->ShrinkToFit();
  _cachedChildren = children;
}

void VOREDBItemIntAdapter::DropCachedReferences() {
  _cachedChildren = nullptr;
  VORBaseUnknown::DropCachedReferences();
}

// ---- Class-wide settings -------------------------------------------------------------

int VOREDBItemIntAdapter::GetChildrenLoadMode() {
  return _ChildrenLoadMode > 0 ? 1 : 0;
}

void VOREDBItemIntAdapter::SetChildrenLoadMode(int mode) {
  if (mode >= 1) {
    if (_ChildrenLoadMode <= 0) {
      // A new outermost scope: every cache made before is stale.
      ++_ChildrenLoadModeID;
      ++_ScopeSerial;
      _ChildrenLoadMode = 1;
    } else {
      ++_ChildrenLoadMode;
    }
  } else if (_ChildrenLoadMode > 0) {
    --_ChildrenLoadMode;
  }
}

void VOREDBItemIntAdapter::ResetChildrenLoadMode() {
  _ChildrenLoadMode = 0;
  _ChildrenLoadModeID = 1;
  // The generation numbers repeat from here on; the serial does not.
  ++_ScopeSerial;
}

int VOREDBItemIntAdapter::GetExposeModeComponent() {
  return _ExposeModeComponent;
}
void VOREDBItemIntAdapter::SetExposeModeComponent(int mode) {
  _ExposeModeComponent = mode;
}
int VOREDBItemIntAdapter::GetExposeModeSheet() {
  return _ExposeModeSheet;
}
void VOREDBItemIntAdapter::SetExposeModeSheet(int mode) {
  _ExposeModeSheet = mode;
}
int VOREDBItemIntAdapter::GetSaveAttributeLinks() {
  return _SaveAttributeLinks ? 1 : 0;
}
void VOREDBItemIntAdapter::SetSaveAttributeLinks(int save) {
  _SaveAttributeLinks = save;
}

struct VOREDBItemIntAdapterSettings {
  static void Reset() {
    VOREDBItemIntAdapter::_ChildrenLoadMode = 0;
    VOREDBItemIntAdapter::_ChildrenLoadModeID = 1;
    ++VOREDBItemIntAdapter::_ScopeSerial;
    VOREDBItemIntAdapter::_ExposeModeComponent = 1;
    VOREDBItemIntAdapter::_ExposeModeSheet = 1;
    VOREDBItemIntAdapter::_SaveAttributeLinks = 1;
  }
};

namespace {
void LoadSettings() {
  VOREDBItemIntAdapterSettings::Reset();
}
void UnloadSettings() {
  VOREDBItemIntAdapterSettings::Reset();
}
VORPdiServicesHook hook(60, "item settings", &LoadSettings, &UnloadSettings);
} // namespace

VORUnicodeString VORPdiMappedFileType(const VORUnicodeString& hostName) {
  VORUnicodeString fileType;
  VORPdiGetTrellanTypeFromBRASKType(hostName, fileType);
  return fileType;
}

// ---- Answers taken from the extended document -------------------------------------

VORDocument* VOREDBItemIntAdapter::ExtendedDocument() {
  if (!_extendedDocumentKnown) {
    VORBaseUnknown* object = GetImpl();
    _extendedDocument = !object || object == static_cast<VORBaseUnknown*>(this)
                            ? nullptr
                            : dynamic_cast<VORDocument*>(object);
    _extendedDocumentKnown = true;
  }
  return _extendedDocument;
}

VORDocument* VOREDBItemIntAdapter::GetDocument() {
  return ExtendedDocument();
}

unsigned char VOREDBItemIntAdapter::IsDirtyInMemory() {
  VORDocument* document = GetDocument();
  return document ? document->IsModifiedInMemory() : 0;
}

VORUnicodeString VOREDBItemIntAdapter::GetRealFullName() {
  VORUnicodeString path;
  if (VORDocument* document = GetDocument()) VORPdjGetPhysicalPath(document, path);
  return path;
}

VORUnicodeString VOREDBItemIntAdapter::GetFileType() {
  return AnswerInScope(ScopeAnswer::FileType, [this] { return ComputeFileType(); });
}

VORUnicodeString VOREDBItemIntAdapter::ComputeFileType() {
  VORUnicodeString hostName;
  if (VORDocument* document = GetDocument()) {
    hostName = document->IsA();
    if (hostName == "VORProduct") {
      VORPS2Utility utility;
      if (utility.IsPS2VORProduct(document, nullptr, nullptr)) hostName = "VORProduct_2D";
    }
  }
  return VORPdiMappedFileType(hostName);
}

VORUnicodeString VOREDBItemIntAdapter::GetUUID() {
  return AnswerInScope(ScopeAnswer::UUID, [this] { return ComputeUUID(); });
}

VORUnicodeString VOREDBItemIntAdapter::ComputeUUID() {
  VORDocument* document = GetDocument();
  if (!document || document->IsAKindOf("model")) return {};
  void* out = nullptr;
  if (SUCCEEDED(document->QueryInterface("VORIUuid", &out)) && out) {
    VORIUuid_var uuidInterface = VORIUuid_var::Adopt(static_cast<VORIUuid*>(out));
    VORUuid uuid;
    if (SUCCEEDED(uuidInterface->GetUuid(uuid))) return uuid.UUID_to_chaine();
    return {};
  }
  // A document without a UUID of its own, while a grouped open runs: the UUID
  // its file records.
  if (SUCCEEDED(VORIsOpenStarted())) {
    VORUnicodeString path = GetRealFullName();
    if (!path.IsEmpty() && VORStorageManager::GetStorageManager(path, 1)) {
      VORUuid uuid;
      if (SUCCEEDED(VORGetIdentifierFromPath(path, uuid))) return uuid.UUID_to_chaine();
    }
  }
  return {};
}

// ---- Session and physical path --------------------------------------------------------

VORSession* VORPdiGetSession() {
  if (VORSession* session = VORSession::GetPtrSession()) return session;
  return VORSession::Create_Session("test session");
}

namespace {
// Real paths asked inside one children-load scope (empty: no real path): of
// storage names and of the files that links point at.
// Most paths are real already: the memo keeps no second copy of those.
struct KeptRealPath {
  VORUnicodeString real;
  bool isThePath = false;
};
VORPdiScopeMemo<VORUnicodeString, KeptRealPath>& PhysicalPaths() {
  static VORPdiScopeMemo<VORUnicodeString, KeptRealPath> memo;
  return memo;
}
void ForgetPhysicalPaths() {
  PhysicalPaths().Clear();
}
VORPdiServicesHook physicalPathsHook(60, "physical paths of a children-load scope",
                                     &ForgetPhysicalPaths, &ForgetPhysicalPaths);

// Real paths of the folders of those files (empty: the folder does not
// exist). Documents and the files they point at share a few folders: inside a
// scope each folder is resolved once, and a file in it costs one look at its
// own entry instead of one per component of its path.
VORPdiScopeMemo<VORUnicodeString, VORUnicodeString>& RealFolders() {
  static VORPdiScopeMemo<VORUnicodeString, VORUnicodeString> memo;
  return memo;
}
void ForgetRealFolders() {
  RealFolders().Clear();
}
VORPdiServicesHook realFoldersHook(60, "real folders of a children-load scope", &ForgetRealFolders,
                                   &ForgetRealFolders);

VORUnicodeString RealFolderOf(const VORUnicodeString& folder) {
  VORUnicodeString real;
  if (VORGetExistingRealPath(folder, real) != S_OK) real.Clear();
  return real;
}

VORUnicodeString RealPathOf(const VORUnicodeString& storageName) {
  VORUnicodeString real;
  const std::string& text = storageName.str();
  std::size_t cut = text.find_last_of("/\\");
  if (VOREDBItemIntAdapter::GetChildrenLoadMode() && cut != std::string::npos && cut > 0 &&
      (text[0] == '/' || text[0] == '\\')) {
    VORUnicodeString folder =
        RealFolders().Get(VORUnicodeString(text.substr(0, cut)), RealFolderOf);
    if (!folder.IsEmpty() &&
        VORGetRealPathInFolder(folder, VORUnicodeString(text.substr(cut + 1)), real) == S_OK)
      return real;
  }
  if (FAILED(VORGetRealPath(storageName, real, 0))) real.Clear();
  return real;
}

} // namespace

VORUnicodeString VORPdiRealPathInScope(const VORUnicodeString& path) {
  KeptRealPath kept = PhysicalPaths().Get(path, [](const VORUnicodeString& asked) {
    VORUnicodeString real = RealPathOf(asked);
    return real.str() == asked.str() ? KeptRealPath{{}, true}
                                     : KeptRealPath{std::move(real), false};
  });
  return kept.isThePath ? path : kept.real;
}

HRESULT VORPdjGetPhysicalPath(const VORDocument* document, VORUnicodeString& path) {
  VORPdiPerfoInstance timer("Misc", "VORPdjGetPhysicalPath");
  if (!document) return E_FAIL;
  VORUnicodeString real = VORPdiRealPathInScope(document->StorageName());
  if (real.IsEmpty()) return E_FAIL;
  path = real;
  return S_OK;
}
