#include "VOREDBItemIntAdapter.h"

#include "items/VORPdiScopeMemo.h"

#include "VORAddressTable.h"
#include "VORDocument.h"
#include "VOREDBChildrenInt.h"
#include "VORIDBItemInPDM.h"
#include "VORPdiClassBehaviors.h"
#include "VORPdiItemKinds.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiServicesLoad.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORSessionChanges.h"
#include "VORStorageManager.h"
#include "VORSystemServices.h"
#include "VORTextHash.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

int VOREDBItemIntAdapter::_ChildrenLoadMode = 0;
long VOREDBItemIntAdapter::_ChildrenLoadModeID = 1;
unsigned long long VOREDBItemIntAdapter::_ScopeSerial = 1;
unsigned long long VOREDBItemIntAdapter::_ChildrenSerial = 1;
int VOREDBItemIntAdapter::_ExposeModeComponent = 1;
int VOREDBItemIntAdapter::_ExposeModeSheet = 1;
int VOREDBItemIntAdapter::_SaveAttributeLinks = 1;

VOREDBItemIntAdapter::VOREDBItemIntAdapter() = default;

// Copies of an item start without kept answers: a copy may extend another
// object.
VOREDBItemIntAdapter::VOREDBItemIntAdapter(const VOREDBItemIntAdapter& other)
    : VORBaseUnknown(other), VORIDBItemInt(other), _cachedChildren(other._cachedChildren),
      _cacheSerial(other._cacheSerial), _designCompareFlag(other._designCompareFlag) {}

VOREDBItemIntAdapter& VOREDBItemIntAdapter::operator=(const VOREDBItemIntAdapter& other) {
  VORIDBItemInt::operator=(other);
  _cachedChildren = other._cachedChildren;
  _cacheSerial = other._cacheSerial;
  _designCompareFlag = other._designCompareFlag;
  _scopeAnswers = ScopeAnswers{};
  _extendedDocumentKnown = false;
  return *this;
}

VOREDBItemIntAdapter::~VOREDBItemIntAdapter() = default;

bool VOREDBItemIntAdapter::AnswersOfThisScope(const ScopeAnswers& kept) {
  return kept.serial == _ScopeSerial && kept.exposeModeComponent == _ExposeModeComponent &&
         kept.exposeModeSheet == _ExposeModeSheet;
}

bool VOREDBItemIntAdapter::KeptAnswer(ScopeAnswer which, std::string_view& text) const {
  const ScopeAnswers& kept = _scopeAnswers;
  int at = static_cast<int>(which);
  if (!(kept.known & (1u << at)) || !AnswersOfThisScope(kept)) return false;
  text = kept.length[at] == kInOverflow ? std::string_view(kept.overflow[at].str())
                                        : std::string_view(kept.text + kept.begin[at],
                                                           kept.length[at]);
  return true;
}

void VOREDBItemIntAdapter::KeepAnswer(ScopeAnswer which, const VORUnicodeString& answer) {
  ScopeAnswers& kept = _scopeAnswers;
  if (!AnswersOfThisScope(kept)) {
    kept.serial = _ScopeSerial;
    kept.exposeModeComponent = _ExposeModeComponent;
    kept.exposeModeSheet = _ExposeModeSheet;
    kept.known = 0;
    kept.used = 0;
  }
  int at = static_cast<int>(which);
  const std::string& text = answer.str();
  if (text.size() <= sizeof kept.text - kept.used) {
    std::memcpy(kept.text + kept.used, text.data(), text.size());
    kept.begin[at] = kept.used;
    kept.length[at] = static_cast<std::uint8_t>(text.size());
    kept.used = static_cast<std::uint8_t>(kept.used + text.size());
  } else {
    if (!kept.overflow) kept.overflow = std::make_unique<VORUnicodeString[]>(kAnswers);
    kept.overflow[at] = answer;
    kept.length[at] = kInOverflow;
  }
  kept.known |= 1u << at;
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

namespace {
// What the children lists kept from earlier scopes rest on. Children are
// computed from the session (every change of which the platform counts), from
// the real paths of files (kept in the scope memo of real paths, which is
// resolved again when a scope opens) and from settings that count as
// changes. A scope that asked the file system anything else (a file that is
// not loaded, a missing file) may rest on what no event reports: its lists
// are not kept beyond it.
struct KeptChildren {
  int keep = 1;
  unsigned long long changeCount = 0; // the session's count when the scope opened
  unsigned long long questionsAtOpen = 0;
  unsigned long long excusedQuestions = 0; // real paths, files read once
  int excusing = 0;
  bool askedDisk = false;
};
KeptChildren& Kept() {
  static KeptChildren kept;
  return kept;
}
unsigned long long UnexcusedQuestions() {
  return VORGetFileSystemQueryCount() - Kept().excusedQuestions;
}
// Questions asked of the file system while one of these lives are those of a
// real path resolution, which a later scope asks again.
class ExcusedQuestions {
public:
  ExcusedQuestions() : _before(VORGetFileSystemQueryCount()) { ++Kept().excusing; }
  ~ExcusedQuestions() {
    if (--Kept().excusing == 0) Kept().excusedQuestions += VORGetFileSystemQueryCount() - _before;
  }
  ExcusedQuestions(const ExcusedQuestions&) = delete;
  ExcusedQuestions& operator=(const ExcusedQuestions&) = delete;

private:
  unsigned long long _before;
};
bool CarryRealPaths(unsigned long long from, unsigned long long to, bool wanted);
void ForgetFolderListings();
} // namespace

VORPdiQuestionsReadOnce::VORPdiQuestionsReadOnce() : _before(VORGetFileSystemQueryCount()) {}

VORPdiQuestionsReadOnce::~VORPdiQuestionsReadOnce() {
  // Inside an excused resolution they are excused already.
  if (_excuse && Kept().excusing == 0)
    Kept().excusedQuestions += VORGetFileSystemQueryCount() - _before;
}

namespace {

// Items of documents that were unloaded keep their lists for their scope
// only: an unloaded document is not unloaded again, which is what drops the
// caches of its items, and a list of its own objects would keep it alive.
std::vector<VORIDBItemInt_var>& ItemsOfUnloadedDocuments() {
  static std::vector<VORIDBItemInt_var> items;
  return items;
}
void DropListsOfUnloadedDocuments() {
  std::vector<VORIDBItemInt_var> items = std::move(ItemsOfUnloadedDocuments());
  ItemsOfUnloadedDocuments().clear();
  for (VORIDBItemInt_var& item : items)
    item->DropCachedReferences();
}

// Real paths that the host resolves for the children (the targets of links)
// join the real paths of the scope, and are asked again with them.
void ObserveRealPath(const VORUnicodeString& path, HRESULT result, const VORUnicodeString& real);
} // namespace

bool VOREDBItemIntAdapter::GetCachedChildren(VORIDBChildrenInt_var& children) {
  auto scope = static_cast<std::uint32_t>(_ScopeSerial);
  if (_cacheSerial != _ChildrenSerial || _ChildrenLoadMode <= 0) {
    _cachedChildren = nullptr;
    _cacheSerial = _ChildrenSerial;
  } else if (_cachedChildren && _cacheScope != scope) {
    // A list kept from an earlier scope serves this one unless it changed
    // since, someone else holds it (and may change it), or the session
    // changed since this scope opened: it would then be computed anew.
    auto* own = dynamic_cast<VOREDBChildrenInt*>(_cachedChildren.get());
    if (!own || own->ChangedSinceKept() || own->RefCount() != 1 ||
        VORGetSessionChangeCount() != Kept().changeCount)
      _cachedChildren = nullptr;
  }
  _cacheScope = scope;
  if (!_cachedChildren) return false;
  children = _cachedChildren;
  return true;
}

void VOREDBItemIntAdapter::KeepChildren(VORIDBChildrenInt_var& children) {
  // An item is never its own child.
  children->Remove(VORIDBItemInt_var(this));
  if (_ChildrenLoadMode <= 0) return;
  // A kept list stays as long as the scope: without the room it grew into.
  if (auto* own = dynamic_cast<VOREDBChildrenInt*>(children.get())) {
    own->ShrinkToFit();
    own->MarkKept();
  }
  _cachedChildren = children;
  _cacheSerial = _ChildrenSerial;
  _cacheScope = static_cast<std::uint32_t>(_ScopeSerial);
  if (VORDocument* document = GetDocument(); document && document->IsNull())
    ItemsOfUnloadedDocuments().emplace_back(this);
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
      // A new outermost scope: every cache made before is stale, except the
      // children lists while nothing they rest on changed.
      unsigned long long previous = _ScopeSerial;
      ++_ChildrenLoadModeID;
      ++_ScopeSerial;
      _ChildrenLoadMode = 1;
      DropListsOfUnloadedDocuments();
      KeptChildren& kept = Kept();
      bool hold = kept.keep && !kept.askedDisk && kept.changeCount == VORGetSessionChangeCount();
      if (!CarryRealPaths(previous, _ScopeSerial, hold)) ++_ChildrenSerial;
      kept.changeCount = VORGetSessionChangeCount();
      kept.askedDisk = false;
      kept.questionsAtOpen = UnexcusedQuestions();
    } else {
      ++_ChildrenLoadMode;
    }
  } else if (_ChildrenLoadMode > 0) {
    if (--_ChildrenLoadMode == 0) {
      if (UnexcusedQuestions() != Kept().questionsAtOpen) Kept().askedDisk = true;
      ForgetFolderListings();
    }
  }
}

void VOREDBItemIntAdapter::ResetChildrenLoadMode() {
  _ChildrenLoadMode = 0;
  _ChildrenLoadModeID = 1;
  // The generation numbers repeat from here on; the serial does not.
  ++_ScopeSerial;
  ++_ChildrenSerial;
}

int VOREDBItemIntAdapter::GetChildrenKeptAcrossScopes() {
  return Kept().keep;
}

void VOREDBItemIntAdapter::SetChildrenKeptAcrossScopes(int keep) {
  Kept().keep = keep ? 1 : 0;
}

int VOREDBItemIntAdapter::GetExposeModeComponent() {
  return _ExposeModeComponent;
}
void VOREDBItemIntAdapter::SetExposeModeComponent(int mode) {
  _ExposeModeComponent = mode;
  VORNoteSessionChange();
}
int VOREDBItemIntAdapter::GetExposeModeSheet() {
  return _ExposeModeSheet;
}
void VOREDBItemIntAdapter::SetExposeModeSheet(int mode) {
  _ExposeModeSheet = mode;
  VORNoteSessionChange();
}
int VOREDBItemIntAdapter::GetSaveAttributeLinks() {
  return _SaveAttributeLinks ? 1 : 0;
}
void VOREDBItemIntAdapter::SetSaveAttributeLinks(int save) {
  _SaveAttributeLinks = save;
  VORNoteSessionChange();
}

struct VOREDBItemIntAdapterSettings {
  static void Reset() {
    VOREDBItemIntAdapter::_ChildrenLoadMode = 0;
    VOREDBItemIntAdapter::_ChildrenLoadModeID = 1;
    ++VOREDBItemIntAdapter::_ScopeSerial;
    ++VOREDBItemIntAdapter::_ChildrenSerial;
    Kept() = KeptChildren();
    VOREDBItemIntAdapter::_ExposeModeComponent = 1;
    VOREDBItemIntAdapter::_ExposeModeSheet = 1;
    VOREDBItemIntAdapter::_SaveAttributeLinks = 1;
  }
};

namespace {
void LoadSettings() {
  VOREDBItemIntAdapterSettings::Reset();
  VORSetRealPathObserver(&ObserveRealPath);
}
void UnloadSettings() {
  DropListsOfUnloadedDocuments();
  VORSetRealPathObserver(nullptr);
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
// folder: for a plain entry (an existing file, not a link) found through its
// folder, that folder's place in Folders(); -1 otherwise. It says how the
// answer was found, not what it is, and is left out of comparisons.
struct KeptRealPath {
  VORUnicodeString real;
  bool isThePath = false;
  int folder = -1;
  bool operator==(const KeptRealPath& other) const {
    return isThePath == other.isThePath && real == other.real;
  }
};
// The folders of those files, each with its real path (empty: the folder does
// not exist) and its stamp, both taken once per scope, before any of its
// entries is looked at. Documents and the files they point at share a few
// folders: a file in one costs a look at its own entry instead of one per
// component of its path. While a folder's stamp stays the same, its plain
// entries are what they were, and the next scope need not look at each of
// them again.
using NameSet = VORTextSet;
// A folder whose entries a scope asks for one after the other is read whole
// once it has asked for this many: one listing instead of a status per entry.
constexpr int kEntriesBeforeListing = 8;
constexpr std::size_t kLargestListing = std::size_t(1) << 16;
struct FolderState {
  std::string asked;
  VORUnicodeString real;
  VORFolderStamp stamp;
  bool stamped = false;
  bool unchanged = false; // stamped and as stamped in the scope before
  unsigned long long scope = 0;
  // This scope's entries of the folder: asked one by one so far, and once
  // listed (after the stamp), its plain entries and the others.
  int askedOneByOne = 0;
  bool listed = false;
  NameSet plain, others;
};
struct FolderTable {
  std::vector<FolderState> list;
  VORTextMap<int> index;
  int last = -1; // the folder asked last: documents come a folder at a time
  void Clear() {
    list.clear();
    index.clear();
    last = -1;
  }
};
FolderTable& Folders() {
  static FolderTable folders;
  return folders;
}
// The memo's answers by document: a document asked again, in its scope or in
// a later one that the memo was carried into, is found by its address instead
// of its path while the session stays as it was (a document renamed or
// unloaded changes it).
struct DocumentPaths {
  VORAddressTable<VORDocument, const KeptRealPath*> kept;
  unsigned long long epoch = 0, changes = 0;
  // Forgets every document when the memo or the session moved since.
  void Follow(unsigned long long memoEpoch, unsigned long long sessionChanges) {
    if (memoEpoch == epoch && sessionChanges == changes) return;
    kept.Empty();
    epoch = memoEpoch;
    changes = sessionChanges;
  }
};
DocumentPaths& ByDocument() {
  static DocumentPaths paths;
  return paths;
}

// The memo's plain answers per folder, and how many others: when a scope
// opens after one that kept only plain answers, of folders that all stand as
// they were, the memo is carried without a look at any answer.
struct PlainAnswersPerFolder {
  std::vector<long> plain;
  long others = 0;
  int Category(const KeptRealPath& kept) const { return kept.folder; }
  void Add(int folder, long by) {
    if (folder < 0) {
      others += by;
      return;
    }
    if (plain.size() <= static_cast<std::size_t>(folder)) plain.resize(folder + 1, 0);
    plain[folder] += by;
  }
  void Clear() {
    plain.clear();
    others = 0;
  }
  bool AllHold(unsigned long long to) const {
    if (others) return false;
    const std::vector<FolderState>& folders = Folders().list;
    for (std::size_t at = 0; at < plain.size(); ++at)
      if (plain[at] && (at >= folders.size() || folders[at].scope != to || !folders[at].unchanged))
        return false;
    return true;
  }
};
VORPdiScopeMemo<VORUnicodeString, KeptRealPath, PlainAnswersPerFolder>& PhysicalPaths() {
  static VORPdiScopeMemo<VORUnicodeString, KeptRealPath, PlainAnswersPerFolder> memo;
  return memo;
}

void ForgetPhysicalPaths() {
  PhysicalPaths().Clear();
  Folders().Clear();
  ByDocument().kept.Clear();
}
VORPdiServicesHook physicalPathsHook(60, "physical paths of a children-load scope",
                                     &ForgetPhysicalPaths, &ForgetPhysicalPaths);

// Resolves the folder again and takes its stamp, once in scope serial.
void Refresh(FolderState& folder, unsigned long long serial) {
  if (folder.scope == serial) return;
  VORUnicodeString real;
  if (VORGetExistingRealPath(folder.asked, real) != S_OK) real.Clear();
  VORFolderStamp stamp;
  bool stamped = !real.IsEmpty() && VORGetFolderStamp(real, stamp) == S_OK;
  folder.unchanged = stamped && folder.stamped && folder.stamp.settled && folder.stamp == stamp &&
                     folder.real == real;
  folder.real = std::move(real);
  folder.stamp = stamp;
  folder.stamped = stamped;
  folder.scope = serial;
  folder.askedOneByOne = 0;
  folder.listed = false;
  folder.plain.clear();
  folder.others.clear();
}

// The listings serve their scope only.
void ForgetFolderListings() {
  for (FolderState& folder : Folders().list) {
    if (!folder.listed) continue;
    folder.listed = false;
    NameSet().swap(folder.plain);
    NameSet().swap(folder.others);
  }
}

// The real path of the entry name of a folder that exists, in this scope:
// S_OK for a plain entry, S_FALSE when the whole path must be resolved (the
// entry is a link, is missing or is no plain name).
HRESULT RealPathInFolder(FolderState& folder, std::string_view name, VORUnicodeString& real) {
  if (!folder.listed && ++folder.askedOneByOne >= kEntriesBeforeListing) {
    folder.listed = true;
    std::vector<std::string> plain, others;
    if (VORReadFolderEntries(folder.real, plain, others, kLargestListing) == S_OK) {
      folder.plain = NameSet(std::make_move_iterator(plain.begin()),
                             std::make_move_iterator(plain.end()));
      folder.others = NameSet(std::make_move_iterator(others.begin()),
                              std::make_move_iterator(others.end()));
    } else {
      folder.listed = false;
      folder.askedOneByOne = std::numeric_limits<int>::min(); // one by one for this scope
    }
  }
  if (!folder.listed || folder.others.count(name))
    return VORGetRealPathInFolder(folder.real, VORUnicodeString(std::string(name)), real);
  if (!folder.plain.count(name)) return S_FALSE;
  return VORMakePath(folder.real, VORUnicodeString(std::string(name)), real);
}

// The place of an asked folder in Folders(), resolved in the current scope.
int FolderIndex(std::string_view asked) {
  FolderTable& folders = Folders();
  int at = folders.last;
  if (at < 0 || folders.list[at].asked != asked) {
    auto found = folders.index.find(asked);
    if (found == folders.index.end()) {
      at = static_cast<int>(folders.list.size());
      folders.list.emplace_back().asked = std::string(asked);
      folders.index.emplace(std::string(asked), at);
    } else {
      at = found->second;
    }
    folders.last = at;
  }
  Refresh(folders.list[at], VOREDBItemIntAdapter::GetScopeSerial());
  return at;
}

// Where an absolute path splits into its folder and its last entry (the last
// separator); npos for a path that is resolved whole.
std::size_t FolderCut(const std::string& text) {
  std::size_t cut = text.find_last_of("/\\");
  if (cut == std::string::npos || cut == 0 || (text[0] != '/' && text[0] != '\\'))
    return std::string::npos;
  return cut;
}

// The memo's form of the real path of asked (empty: none).
KeptRealPath KeptFrom(const VORUnicodeString& asked, VORUnicodeString real, int folder = -1) {
  if (real.str() == asked.str()) return KeptRealPath{{}, true, folder};
  return KeptRealPath{std::move(real), false, folder};
}

KeptRealPath ResolveKeptRealPath(const VORUnicodeString& asked) {
  ExcusedQuestions excused;
  const std::string& text = asked.str();
  std::size_t cut = FolderCut(text);
  if (VOREDBItemIntAdapter::GetChildrenLoadMode() && cut != std::string::npos) {
    int at = FolderIndex(std::string_view(text).substr(0, cut));
    VORUnicodeString real;
    FolderState& folder = Folders().list[at];
    if (!folder.real.IsEmpty() &&
        RealPathInFolder(folder, std::string_view(text).substr(cut + 1), real) == S_OK)
      return KeptFrom(asked, std::move(real), at);
  }
  VORUnicodeString real;
  if (FAILED(VORGetRealPath(asked, real, 0))) real.Clear();
  return KeptFrom(asked, std::move(real));
}

// The real paths of the scope that ends, resolved again for the scope that
// opens: kept when every one resolves as it did (the children kept rest on
// them), else dropped. Answers whether they were kept.
// The folders of the scope that ends are stamped first; a plain entry of an
// unchanged folder holds without a look at the entry, the other answers are
// resolved again.
bool CarryRealPaths(unsigned long long from, unsigned long long to, bool wanted) {
  if (wanted)
    for (FolderState& folder : Folders().list)
      if (folder.scope == from) Refresh(folder, to);
  auto holds = [&](const VORUnicodeString& path, KeptRealPath& kept) {
    if (kept.folder >= 0) {
      const FolderState& folder = Folders().list[kept.folder];
      if (folder.scope == to && folder.unchanged) return true;
    }
    KeptRealPath now = ResolveKeptRealPath(path);
    kept.folder = now.folder;
    return now == kept;
  };
  return PhysicalPaths().CarryOverIf(from, to, wanted, holds);
}

// What VORGetRealPath answered is what the scope's own resolution answers
// (a real folder and the file's own entry, else VORGetRealPath itself).
void ObserveRealPath(const VORUnicodeString& path, HRESULT result, const VORUnicodeString& real) {
  if (!VOREDBItemIntAdapter::GetChildrenLoadMode() || Kept().excusing) return;
  PhysicalPaths().Note(path, SUCCEEDED(result) ? KeptFrom(path, real) : KeptRealPath{},
                       VOREDBItemIntAdapter::GetScopeSerial());
}

} // namespace

VORUnicodeString VORPdiRealPathInScope(const VORUnicodeString& path) {
  KeptRealPath kept = PhysicalPaths().Get(path, ResolveKeptRealPath);
  return kept.isThePath ? path : kept.real;
}

namespace {
// The kept real path of a document's file, inside a scope.
const KeptRealPath& KeptRealPathOf(const VORDocument* document) {
  auto& memo = PhysicalPaths();
  DocumentPaths& byDocument = ByDocument();
  memo.Enter();
  byDocument.Follow(memo.Epoch(), VORGetSessionChangeCount());
  if (const KeptRealPath* const* kept = byDocument.kept.Find(document)) return **kept;
  const KeptRealPath& kept = memo.Ref(document->StorageName(), ResolveKeptRealPath);
  byDocument.kept.At(document) = &kept;
  return kept;
}
} // namespace

HRESULT VORPdjGetPhysicalPath(const VORDocument* document, VORUnicodeString& path) {
  VORPdiPerfoInstance timer("Misc", "VORPdjGetPhysicalPath");
  if (!document) return E_FAIL;
  const VORUnicodeString& name = document->StorageName();
  if (!VOREDBItemIntAdapter::GetChildrenLoadMode()) {
    VORUnicodeString real = VORPdiRealPathInScope(name);
    if (real.IsEmpty()) return E_FAIL;
    path = std::move(real);
    return S_OK;
  }
  const KeptRealPath& kept = KeptRealPathOf(document);
  const VORUnicodeString& real = kept.isThePath ? name : kept.real;
  if (real.IsEmpty()) return E_FAIL;
  path = real;
  return S_OK;
}
