/*
 * Carries out check-in, save, check-out, undo check-out, new revision and release for the PDM
 * engine registered as "LUMEngine". An operation resets the one shared report, gathers the files
 * concerned as targets, and runs its body inside a single change of the vault index. In that body
 * targets are looked up and tested for permission, then modified; the files' read-only bits follow
 * only once the change has succeeded. Refusals and errors travel as text in the shared report
 * beside a plain E_FAIL, so a caller must read it before the next operation overwrites it. Loading
 * and unloading swap this engine with a recorder under the same name.
 */
#include "VORLumEngine.h"

#include "VORDictionary.h"
#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORPdiAuthorizationManager.h"
#include "VORPdiEngineInt.h"
#include "VORPdiItemResolution.h"
#include "VORSystemServices.h"
#include "VORVault.h"
#include "VORVaultFaults.h"
#include "VORxPDMInternalDescriptor.h"

#include <ctime>
#include <deque>
#include <set>

namespace {

constexpr const char* kFramework = "LUMEngineVault";

// One report for the whole process, made on first use. Operations write into it through the
// helpers below, so two operations must not run at the same time.
VORLumEngineReport& Report() {
  static VORLumEngineReport report;
  return report;
}

std::function<void(int, int)>& Progress() {
  static std::function<void(int, int)> progress;
  return progress;
}

// Assigning a fresh report drops the lines and the error of the operation before, so an old error
// cannot be taken for one of this operation.
void StartReport(const char* operation) {
  Report() = VORLumEngineReport();
  Report().operation = operation;
}

void Line(const std::string& action, const std::string& path, const std::string& detail) {
  Report().lines.push_back({action, path, detail});
}

// The return value is E_FAIL every time, which lets a caller record the text and leave in one
// statement. A later call replaces the text of an earlier one.
HRESULT Failure(const std::string& error) {
  Report().error = error;
  return E_FAIL;
}

// With three files the callback sees (0,3), (1,3), (2,3) and then (3,3). It runs inside the
// change, so the last call comes before the commit and does not yet mean success.
void Step(int done, int total) {
  if (Progress()) Progress()(done, total);
}

std::string FileName(const std::string& path) {
  return VORGetFileName(path).str();
}

// One file an operation works on.
struct Target {
  std::string path; // real path
  VORDocument* document = nullptr;
  std::string type;
  std::string uuid;
  VORVaultItem item; // id 0 when the vault does not know it
  VORVaultWorkspaceFile file;
  // The code takes back() for the latest revision and numbers the next one from it, so the list
  // must be in ascending order.
  std::vector<VORVaultRevision> revisions;
};

// Works from the file on disk through a descriptor, which has to be released here. When no
// descriptor can be made the uuid stays empty and the type falls back to the file extension.
void Describe(Target& target) {
  VORxPDMInternalDescriptor* descriptor = nullptr;
  if (SUCCEEDED(VORxPDMInternalDescriptor::CreateFileDescriptor(target.path, descriptor)) &&
      descriptor) {
    VORUnicodeString text;
    if (SUCCEEDED(descriptor->GetFileType(text))) target.type = text.str();
    // A nil identifier is left out, so that files without one do not all carry the same uuid text
    // into the vault lookup.
    VORUuid id;
    if (SUCCEEDED(descriptor->GetIdentifier(id)) && !id.IsNil())
      target.uuid = id.UUID_to_chaine().str();
    descriptor->Release();
  }
  if (target.type.empty()) target.type = VORGetFileExtension(target.path).str();
}

// "piston.vorpart (PRT-1101)"
std::string Name(const Target& target) {
  std::string name = FileName(target.path);
  if (target.item.id) name += " (" + target.item.partNumber + ")";
  return name;
}

// Fills the vault's knowledge of a target.
HRESULT Lookup(VORVault& vault, Target& target) {
  // The description comes first because the vault is asked with both the path and the uuid that it
  // fills in.
  Describe(target);
  HRESULT hr = vault.FindItemOfFile(target.path, target.uuid, target.item, &target.file);
  if (FAILED(hr)) return Failure(vault.Index().LastError());
  // S_FALSE is a success code, so the FAILED test above lets it through. It means the vault does
  // not know the file: the item is reset to id 0, which the callers test, and the result is still
  // S_OK.
  if (hr == S_FALSE) {
    target.item = VORVaultItem();
    return S_OK;
  }
  if (FAILED(vault.Index().Revisions(target.item.id, target.revisions)))
    return Failure(vault.Index().LastError());
  return S_OK;
}

// The operation's name in the authorisation table, and as the user reads it.
struct Operation {
  const char* table;
  const char* text;
};
// The first text is the key passed to the authorisation check, the second goes into refusal
// messages. Saving into the vault has no entry of its own and is checked as CHECKIN.
constexpr Operation kCheckIn{"CHECKIN", "check-in"};
constexpr Operation kCheckOut{"CHECKOUT", "check-out"};
constexpr Operation kUndoCheckOut{"UNDOCHECKOUT", "undo check-out"};
constexpr Operation kNewRelease{"NEWRELEASE", "new revision"};
constexpr Operation kApprove{"APPROVE", "release"};

// Checks one item against the authorisation table; false (and the report's
// error) when refused.
bool Authorised(const Operation& operation, const Target& target) {
  // A file the vault does not know is judged as if its state were new, which is how a first
  // check-in gets through the table.
  int state = target.item.id ? target.item.state : VORVaultStateNew;
  if (VORPdiAuthorizationManager::IsOperationAuthorized(operation.table, state)) return true;
  Failure(Name(target) + ": " + operation.text + " refused: the item is " +
          VORVaultStateName(state) + " (PDM state " + std::to_string(state) + ")");
  return false;
}

// Refused when someone else holds the item.
bool HeldByMe(const Operation& operation, const Target& target) {
  // An item that is not checked out passes whatever its state; the authorisation table decides on
  // those. The holder is compared by name with the current user, byte for byte.
  if (target.item.state != VORVaultStateCheckedOut ||
      target.item.checkedOutBy == VORLumEngineUser())
    return true;
  Failure(Name(target) + ": " + operation.text + " refused: checked out by " +
          target.item.checkedOutBy);
  return false;
}

// Read-only bits: only what the user holds checked out (or never checked in) is writable.
void ProtectFiles(const std::vector<Target>& targets) {
  for (const Target& target : targets) {
    // Files the vault does not know keep the rights they have, and a file missing from the
    // workspace has none to set.
    if (!target.item.id || !VORFileExists(target.path)) continue;
    bool mine = target.item.state == VORVaultStateCheckedOut &&
                target.item.checkedOutBy == VORLumEngineUser();
    bool isNew = target.item.state == VORVaultStateNew;
    // A checked-in or released file becomes read-only, and so does one checked out by another
    // user. A loaded document is given the same answer, so that the session and the disk agree.
    VORSetFileReadOnly(target.path, !(mine || isNew));
    if (target.document) target.document->SetReadOnly(mine || isNew ? 0 : 1);
  }
}

// Files the change under way stored for the first time.
std::vector<std::string>& NewlyStored() {
  // Belongs to the change that is running: Change empties it before the body and again at the end,
  // so changes must not be nested.
  static std::vector<std::string> hashes;
  return hashes;
}

// Stores bytes for the change under way.
HRESULT StoreBytes(VORVault& vault, const std::string& path, const std::string& bytes,
                   std::string& hash) {
  std::string error;
  if (VORVaultFaults::Hit("store a file"))
    return Failure(path + ": cannot be stored (injected fault)");
  HRESULT hr = vault.Store().Put(bytes, hash, &error);
  if (FAILED(hr)) return Failure(error);
  // Only S_OK marks content that this change brought into the store. Any other success code leaves
  // the hash off the list, since removing it on a rollback could take away bytes that an older
  // revision names.
  if (hr == S_OK) NewlyStored().push_back(hash);
  return S_OK;
}

// One change of the vault: Begin, body, Commit. On any failure the index is
// rolled back and the files this change stored are removed again (the change
// held the index, so nothing else can name them). The vault's answers are
// published again either way.
HRESULT Change(VORVault& vault, const std::function<HRESULT()>& body) {
  // When the index cannot be opened for a change the body never runs, so there is nothing to roll
  // back.
  if (FAILED(vault.Index().Begin())) return Failure(vault.Index().LastError());
  NewlyStored().clear();
  HRESULT hr = body();
  // A failed commit is turned into a failure of the change, so it goes through the same rollback
  // and removal as a failed body.
  if (SUCCEEDED(hr) && FAILED(vault.Index().Commit())) hr = Failure(vault.Index().LastError());
  if (FAILED(hr)) {
    // The index goes back first; after that no revision added by this change names the stored
    // files, and they can be removed.
    vault.Index().Rollback();
    for (const std::string& hash : NewlyStored())
      vault.Store().Remove(hash);
  }
  NewlyStored().clear();
  std::string error;
  // The outcome of publishing does not alter hr: by now the change is already committed or undone,
  // and the caller is told about that.
  vault.Publish(error);
  return hr;
}

VORVault* TheVault() {
  VORVault* vault = VORVault::Current();
  if (!vault) Failure("no vault is open (give the vault folder with --vault DIR)");
  return vault;
}

std::string RealPathOf(VORIDBItemInt_var& item) {
  if (!item) return {};
  VORUnicodeString path;
  // A loaded document's storage name takes precedence, and the item's own path serves only when
  // that is empty. A path that does not resolve gives an empty string, which callers treat as an
  // item without a file.
  if (VORDocument* document = item->GetDocument()) path = document->StorageName();
  if (path.IsEmpty()) path = item->GetRealFullName();
  VORUnicodeString real;
  if (path.IsEmpty() || FAILED(VORGetRealPath(path, real))) return {};
  return real.str();
}

VORDocument* LoadedDocument(const std::string& path) {
  VORDocument* document = nullptr;
  if (FAILED(VORDocumentServices::GetDocumentInSession(path, document))) return nullptr;
  return document;
}

// The file of an item and every file it points at, each once, the item's first.
std::vector<Target> Stack(VORIDBItemInt_var& item) {
  std::vector<Target> targets;
  std::string root = RealPathOf(item);
  if (root.empty()) return targets;
  // Walks breadth first. If A points at B and C, and B also points at C, the queue yields A, B, C,
  // C and the result is A, B, C. The set of seen paths also ends the walk when files point at each
  // other in a circle.
  std::set<std::string> seen;
  std::deque<std::string> queue{root};
  while (!queue.empty()) {
    std::string path = queue.front();
    queue.pop_front();
    // A path without a file is dropped without an error, so a missing root gives an empty list and
    // a missing link merely shortens it.
    if (!seen.insert(path).second || !VORFileExists(path)) continue;
    Target target;
    target.path = path;
    target.document = LoadedDocument(path);
    VORListValVORUnicodeString pointed;
    // A loaded document is asked for its links as they stand in the session; the descriptor reads
    // them from the file when nothing is loaded.
    if (target.document) {
      pointed = target.document->PointedFileNames();
    } else {
      VORxPDMInternalDescriptor* descriptor = nullptr;
      if (SUCCEEDED(VORxPDMInternalDescriptor::CreateFileDescriptor(path, descriptor)) &&
          descriptor) {
        descriptor->GetPointedFileNames(pointed);
        descriptor->Release();
      }
    }
    for (const VORUnicodeString& name : pointed) {
      // Links are resolved to real paths before they are queued, because the seen set compares
      // texts: two spellings of one file would otherwise give two targets.
      VORUnicodeString real;
      if (SUCCEEDED(VORGetRealPath(name, real))) queue.push_back(real.str());
    }
    targets.push_back(std::move(target));
  }
  return targets;
}

// Writes a stored revision into the workspace when the file there differs.
// S_FALSE when it was already the same.
HRESULT RestoreRevision(VORVault& vault, const Target& target, const VORVaultRevision& revision) {
  // A file that is missing or cannot be read counts as different and is written again. Otherwise
  // the SHA-256 of its bytes decides, not its date or size.
  std::string current;
  if (VORFileExists(target.path) && SUCCEEDED(VORReadFile(target.path, current)) &&
      VORSha256Hex(current) == revision.hash)
    return S_FALSE;
  std::string bytes, error;
  if (FAILED(vault.Store().Get(revision.hash, bytes, &error))) return Failure(error);
  if (VORVaultFaults::Hit("copy into the workspace"))
    return Failure(target.path + ": cannot be written (injected fault)");
  // The read-only bit has to be cleared for the write and is put back if the write fails. After a
  // success the file stays writable until ProtectFiles sets the bits for its new state.
  bool wasReadOnly = VORIsFileReadOnly(target.path) == 1;
  if (wasReadOnly) VORSetFileReadOnly(target.path, false);
  if (FAILED(VORWriteFileAtomic(target.path, bytes))) {
    if (wasReadOnly) VORSetFileReadOnly(target.path, true);
    return Failure(target.path + ": the revision cannot be copied into the workspace");
  }
  return S_OK;
}

// Check in (keepCheckedOut false) or save into the vault (true): a new
// revision of every file of the stack that is new, changed or was saved, in
// one change of the index.
HRESULT StoreRevisions(VORIDBItemInt_var& item, bool keepCheckedOut) {
  StartReport(keepCheckedOut ? "save" : "check-in");
  VORVault* vault = TheVault();
  if (!vault) return E_FAIL;
  // The list is gathered before the change begins, and the change updates its items in place.
  // ProtectFiles at the end therefore sees the new states.
  std::vector<Target> targets = Stack(item);
  if (targets.empty()) return Failure("the item has no file to check in");
  std::string user = VORLumEngineUser();
  HRESULT hr = Change(*vault, [&]() -> HRESULT {
    // Decide first, change afterwards: a refusal leaves everything as it was.
    struct Plan {
      std::string bytes;
      std::string hash;
      bool store = false;
    };
    // The bytes read here are the ones hashed, compared and later stored, so a file altered on
    // disk between the two loops cannot end up under the wrong hash.
    std::vector<Plan> plans(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      Target& target = targets[i];
      if (FAILED(Lookup(*vault, target))) return E_FAIL;
      if (FAILED(VORReadFile(target.path, plans[i].bytes)))
        return Failure(target.path + ": cannot be read");
      plans[i].hash = VORSha256Hex(plans[i].bytes);
      // A file without any revision counts as changed. Otherwise it is compared with the latest
      // revision only, so going back to the content of an older one makes a new revision.
      bool changed = target.revisions.empty() || target.revisions.back().hash != plans[i].hash;
      // Despite its name this is true for an item checked out by anyone; HeldByMe below finds out
      // whether the holder is the current user.
      bool mine = target.item.id && target.item.state == VORVaultStateCheckedOut;
      plans[i].store = changed;
      if (!changed && !mine) continue; // unchanged and nobody works on it: nothing to do
      if (!Authorised(kCheckIn, target) || !HeldByMe(kCheckIn, target)) return E_FAIL;
    }
    // Taken once, so that all revisions of one check-in carry the same time.
    long long now = static_cast<long long>(std::time(nullptr));
    for (std::size_t i = 0; i < targets.size(); ++i) {
      Target& target = targets[i];
      Plan& plan = plans[i];
      Step(static_cast<int>(i), static_cast<int>(targets.size()));
      bool mine = target.item.id && target.item.state == VORVaultStateCheckedOut;
      // Same test as in the first loop. An unchanged file has at least one revision, which makes
      // back() valid here.
      if (!plan.store && !mine) {
        Line("skipped", target.path,
             target.item.partNumber + " revision " +
                 std::to_string(target.revisions.back().number) + ", unchanged");
        continue;
      }
      // First check-in of this file: the item gets its identity and a part number before it is
      // saved.
      if (!target.item.id) {
        target.item.uuid = target.uuid;
        target.item.fileType = target.type;
        if (FAILED(vault->NewPartNumber(FileName(target.path), target.item.partNumber)))
          return Failure(vault->Index().LastError());
      }
      // A save leaves the item checked out to the user, with the time renewed; a check-in clears
      // both holder and time. This applies also to an unchanged file that was checked out, which
      // gets its new state without a new revision.
      target.item.state = keepCheckedOut ? VORVaultStateCheckedOut : VORVaultStateCheckedIn;
      target.item.checkedOutBy = keepCheckedOut ? user : std::string();
      target.item.checkedOutAt = keepCheckedOut ? now : 0;
      // The item is saved before its revision, because the revision and the workspace record name
      // it by an id that is still 0 for a new item up to here.
      if (FAILED(vault->Index().SaveItem(target.item))) return Failure(vault->Index().LastError());
      // Numbers run on from the latest revision: none gives 1, and 3 gives 4. For an unchanged
      // file the number stays as it is and goes into the workspace record below.
      int number = target.revisions.empty() ? 0 : target.revisions.back().number;
      if (plan.store) {
        std::string hash;
        if (FAILED(StoreBytes(*vault, target.path, plan.bytes, hash))) return E_FAIL;
        VORVaultRevision revision;
        revision.itemId = target.item.id;
        revision.number = ++number;
        revision.fileName = FileName(target.path);
        revision.hash = hash;
        revision.size = static_cast<long long>(plan.bytes.size());
        revision.author = user;
        revision.createdAt = now;
        if (FAILED(vault->Index().AddRevision(revision)))
          return Failure(vault->Index().LastError());
        Line("stored", target.path, target.item.partNumber + " revision " + std::to_string(number));
      } else {
        Line("skipped", target.path,
             target.item.partNumber + " revision " + std::to_string(number) + ", unchanged");
      }
      if (FAILED(vault->Index().SaveWorkspaceFile({target.path, target.item.id, number})))
        return Failure(vault->Index().LastError());
    }
    Step(static_cast<int>(targets.size()), static_cast<int>(targets.size()));
    return S_OK;
  });
  // Rights change only after the commit; after a failure the files keep the bits they had.
  if (SUCCEEDED(hr)) ProtectFiles(targets);
  return hr;
}

// Check-out of the item alone (propagate false) or of every file of its stack
// that is checked in.
HRESULT CheckOutItems(VORIDBItemInt_var& item, bool propagate) {
  StartReport("check-out");
  VORVault* vault = TheVault();
  if (!vault) return E_FAIL;
  std::vector<Target> targets = Stack(item);
  if (targets.empty()) return Failure("the item has no file to check out");
  // The item's own file comes first in the stack, so cutting the list to one entry leaves exactly
  // that file. The list is known not to be empty here.
  if (!propagate) targets.resize(1);
  std::string user = VORLumEngineUser();
  HRESULT hr = Change(*vault, [&]() -> HRESULT {
    // The first loop only decides and the second acts, so a refusal at the last file comes before
    // any workspace file has been overwritten.
    std::vector<bool> take(targets.size(), false);
    for (std::size_t i = 0; i < targets.size(); ++i) {
      Target& target = targets[i];
      if (FAILED(Lookup(*vault, target))) return E_FAIL;
      // Only the item asked for must be known to the vault. Files below it that are new, released
      // or already checked out are passed over, but one that is checked in and refused by the
      // table stops the whole operation.
      if (i == 0 && !target.item.id)
        return Failure(Name(target) + ": check-out refused: not in the vault (check it in first)");
      // Below the item, only what is checked in follows it.
      if (i > 0 && (!target.item.id || target.item.state != VORVaultStateCheckedIn)) continue;
      if (!Authorised(kCheckOut, target)) return E_FAIL;
      if (target.revisions.empty())
        return Failure(Name(target) + ": check-out refused: the vault holds no revision of it");
      take[i] = true;
    }
    long long now = static_cast<long long>(std::time(nullptr));
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (!take[i]) continue;
      Target& target = targets[i];
      const VORVaultRevision& latest = target.revisions.back();
      // Brings the workspace to the latest revision: a file whose content differs is overwritten.
      // S_OK means it was written and is reported as "copied", S_FALSE that it already matched and
      // is reported as "checked out".
      HRESULT copied = RestoreRevision(*vault, target, latest);
      if (FAILED(copied)) return copied;
      target.item.state = VORVaultStateCheckedOut;
      target.item.checkedOutBy = user;
      target.item.checkedOutAt = now;
      // The workspace record notes which revision the file now holds, in the same change as the
      // item's new state.
      if (FAILED(vault->Index().SaveItem(target.item)) ||
          FAILED(vault->Index().SaveWorkspaceFile({target.path, target.item.id, latest.number})))
        return Failure(vault->Index().LastError());
      Line(copied == S_OK ? "copied" : "checked out", target.path,
           target.item.partNumber + " revision " + std::to_string(latest.number));
    }
    return S_OK;
  });
  if (SUCCEEDED(hr)) ProtectFiles(targets);
  return hr;
}

// A change of the state of one item, after the table allowed it.
HRESULT ChangeState(VORIDBItemInt_var& item, const Operation& operation, const char* report,
                    const std::function<HRESULT(VORVault&, Target&)>& apply) {
  // Shared frame of the single-item operations. The apply function edits target.item and may touch
  // files or workspace records, but saving the item is done here, after it succeeded.
  StartReport(report);
  VORVault* vault = TheVault();
  if (!vault) return E_FAIL;
  std::string path = RealPathOf(item);
  if (path.empty()) return Failure("the item has no file");
  // A list of one, because ProtectFiles takes a list. Files that the item points at are not
  // touched.
  std::vector<Target> targets(1);
  targets[0].path = path;
  targets[0].document = LoadedDocument(path);
  HRESULT hr = Change(*vault, [&]() -> HRESULT {
    Target& target = targets[0];
    if (FAILED(Lookup(*vault, target))) return E_FAIL;
    if (!target.item.id)
      return Failure(Name(target) + ": " + operation.text + " refused: not in the vault");
    // The table is asked first, then the holder, so an operation barred for the state is reported
    // as such even when someone else holds the item.
    if (!Authorised(operation, target) || !HeldByMe(operation, target)) return E_FAIL;
    HRESULT applied = apply(*vault, target);
    if (FAILED(applied)) return applied;
    if (FAILED(vault->Index().SaveItem(target.item))) return Failure(vault->Index().LastError());
    return S_OK;
  });
  if (SUCCEEDED(hr)) ProtectFiles(targets);
  return hr;
}

HRESULT UndoCheckOutItem(VORIDBItemInt_var& item) {
  return ChangeState(item, kUndoCheckOut, "undo check-out", [](VORVault& vault, Target& target) {
    // Stays 0 when the vault holds no revision. The file is then left as it is, and the item goes
    // back to the new state instead of checked in.
    int number = 0;
    if (!target.revisions.empty()) {
      const VORVaultRevision& latest = target.revisions.back();
      // Local edits are given up here: a file that differs from the latest revision is replaced by
      // it.
      HRESULT copied = RestoreRevision(vault, target, latest);
      if (FAILED(copied)) return copied;
      number = latest.number;
      Line(copied == S_OK ? "copied" : "kept", target.path,
           target.item.partNumber + " revision " + std::to_string(number));
      if (FAILED(vault.Index().SaveWorkspaceFile({target.path, target.item.id, number})))
        return Failure(vault.Index().LastError());
    }
    target.item.state = number ? VORVaultStateCheckedIn : VORVaultStateNew;
    target.item.checkedOutBy.clear();
    target.item.checkedOutAt = 0;
    return S_OK;
  });
}

// Only the item's state, holder and time change; no file is copied and no revision is stored. With
// revision 3 as the latest, the report announces that the next check-in makes revision 4.
HRESULT NewReleaseItem(VORIDBItemInt_var& item) {
  return ChangeState(item, kNewRelease, "new revision", [](VORVault&, Target& target) {
    target.item.state = VORVaultStateCheckedOut;
    target.item.checkedOutBy = VORLumEngineUser();
    target.item.checkedOutAt = static_cast<long long>(std::time(nullptr));
    int next = target.revisions.empty() ? 1 : target.revisions.back().number + 1;
    Line("checked out", target.path,
         target.item.partNumber + ": the next check-in makes revision " + std::to_string(next));
    return S_OK;
  });
}

HRESULT ReleaseItem(VORIDBItemInt_var& item) {
  return ChangeState(item, kApprove, "release", [](VORVault&, Target& target) {
    // Only what the vault holds and nobody works on can be released.
    if (target.revisions.empty())
      return Failure(Name(target) + ": release refused: the vault holds no revision of it");
    // HeldByMe has already let the holder through, so this also stops users from releasing what
    // they have checked out themselves.
    if (target.item.state == VORVaultStateCheckedOut)
      return Failure(Name(target) + ": release refused: checked out (check it in first)");
    target.item.state = VORVaultStateReleased;
    Line("released", target.path,
         target.item.partNumber + " revision " + std::to_string(target.revisions.back().number));
    return S_OK;
  });
}

// The engine behind "LUMEngine".
class LumEngine : public VORExtension, public VORIPdiEngineInt {
public:
  explicit LumEngine(VORBaseUnknown* object) : VORExtension(object) {}
  using VORExtension::Release;
  const char* IsA() const override { return "VORLumEngine"; }

  HRESULT Initialize(const VORUnicodeString&, const VORUnicodeString&) override {
    // The flag only feeds IsInitialized; the operations do not look at it and depend on an open
    // vault instead.
    _initialized = 1;
    return S_OK;
  }
  HRESULT Terminate() override {
    _initialized = 0;
    return S_OK;
  }
  int IsInitialized() override { return _initialized; }

  HRESULT Save(VORIDBItemInt_var& item, VORIProgressTaskUI*) override {
    // The progress task is not used; progress goes to the callback set with
    // VORLumEngineSetProgress.
    return StoreRevisions(item, true);
  }
  HRESULT CheckIn(VORIDBItemInt_var& item, VORIProgressTaskUI*) override {
    return StoreRevisions(item, false);
  }
  // This two-argument overload would hide the inherited Release by name; the using declaration at
  // the top of the class keeps both callable.
  HRESULT Release(VORIDBItemInt_var& item, VORIProgressTaskUI*) override {
    return ReleaseItem(item);
  }
  HRESULT CheckOut(VORIDBItemInt_var& item) override { return CheckOutItems(item, false); }
  HRESULT CheckOutPropagated(VORIDBItemInt_var& item) override { return CheckOutItems(item, true); }
  HRESULT NewRelease(VORIDBItemInt_var& item) override { return NewReleaseItem(item); }
  HRESULT NewReleasePropagated(VORIDBItemInt_var& item) override { return NewReleaseItem(item); }
  HRESULT UndoCheckOut(VORIDBItemInt_var& item) override { return UndoCheckOutItem(item); }
  HRESULT ReplaceSelRev(VORIDBItemInt_var&, const VORUnicodeString&) override {
    StartReport("replace revision");
    return Failure("replacing a revision is not available yet");
  }

  HRESULT GetPdiDBItemIntFromVORUnicodeString(const VORUnicodeString& key,
                                              VORIDBItemInt_var& item) override {
    VORVault* vault = VORVault::Current();
    if (!vault) return E_FAIL;
    VORVaultItem found;
    // Compared with S_OK and not tested with FAILED, since a success code such as S_FALSE also
    // means that no item was found.
    if (vault->FindItem(key.str(), found) != S_OK) return E_FAIL;
    std::vector<VORVaultWorkspaceFile> files;
    if (FAILED(vault->Index().WorkspaceFiles(files))) return E_FAIL;
    // An item may have several workspace records. The first whose file still exists is taken, and
    // if none does the call fails although the vault knows the item.
    for (const VORVaultWorkspaceFile& file : files)
      if (file.itemId == found.id && VORFileExists(file.path))
        return VORPdiDBItemFromFullPath(file.path, item, 1);
    return E_FAIL;
  }
  HRESULT GetPdiDBItemIntFromVORBaseUnknown(const VORBaseUnknown_var& object,
                                            VORIDBItemInt_var& item) override {
    return object ? VORPdiGetDBItemIntFromUnknown(object.get(), item) : E_FAIL;
  }

  // The session's current items belong to the editor; this engine keeps none.
  HRESULT GetCurrentItem(VORIDBItemInt_var&) override { return E_NOTIMPL; }
  HRESULT GetCurrentItems(VORListValVORBaseUnknown_var&) override { return E_NOTIMPL; }
  HRESULT GetCurrentDocAsItem(VORIDBItemInt_var&) override { return E_NOTIMPL; }
  HRESULT GetCurrentDocsAsItems(VORListPtrVORDocument&) override { return E_NOTIMPL; }

  HRESULT GetItemStatus(VORIDBItemInt_var& item, int& status) override {
    VORVault* vault = VORVault::Current();
    std::string path = RealPathOf(item);
    if (!vault || path.empty()) return E_FAIL;
    // Asks without beginning a change and without reading the revisions. On failure status is left
    // untouched.
    Target target;
    target.path = path;
    Describe(target);
    if (vault->FindItemOfFile(path, target.uuid, target.item) != S_OK) return E_FAIL;
    status = target.item.state;
    return S_OK;
  }
  HRESULT SetItemOption(VORIDBItemInt_var&, int) override { return E_NOTIMPL; }
  HRESULT GetItemFromSelection(unsigned int, unsigned short, VORIDBItemInt_var&) override {
    return E_NOTIMPL;
  }
  HRESULT GetItemFromWorkspace(unsigned int, unsigned short, VORIDBItemInt_var&) override {
    return E_NOTIMPL;
  }

  int UseUI() override { return _useUI; }
  HRESULT SetUI(int flag) override {
    _useUI = flag;
    return S_OK;
  }
  HRESULT RefreshInfo() override {
    VORVault* vault = VORVault::Current();
    if (!vault) return E_FAIL;
    std::string error;
    return vault->Publish(error);
  }
  HRESULT GetItemPDMInfo(VORIDBItemInt_var& item, VORUnicodeString& info) override {
    VORVault* vault = VORVault::Current();
    std::string path = RealPathOf(item);
    if (!vault || path.empty()) return E_FAIL;
    Target target;
    target.path = path;
    if (FAILED(Lookup(*vault, target)) || !target.item.id) return E_FAIL;
    // The later parts appear only when they apply: an item at revision 3 held by anna reads as
    // part number, state name, "revision 3" and "held by anna", separated by commas.
    std::string text = target.item.partNumber + ", " + VORVaultStateName(target.item.state);
    if (!target.revisions.empty())
      text += ", revision " + std::to_string(target.revisions.back().number);
    if (!target.item.checkedOutBy.empty()) text += ", held by " + target.item.checkedOutBy;
    info = text;
    return S_OK;
  }

protected:
  VOR_QUERY_OWN(VORExtension, VORIPdiEngineInt)

private:
  int _initialized = 0;
  int _useUI = 0;
};

VORBaseUnknown* CreateEngine(VORBaseUnknown* object) {
  return new LumEngine(object);
}

} // namespace

HRESULT VORLumEngineLoad() {
  // The recorder gives up the name before this engine is registered under it; unloading does the
  // two steps in reverse.
  VORPdiEngineRecorder::Withdraw("LUMEngine");
  VORDictionary::Register("VORLumEngine", 2, "LUMEngine", VORIPdiEngineInt::IID(), &CreateEngine,
                          nullptr, kFramework);
  return S_OK;
}

void VORLumEngineUnload() {
  // Unregistering goes by the framework name given at registration, so both must use the same
  // constant.
  VORDictionary::UnregisterFramework(kFramework);
  VORPdiEngineRecorder::Restore("LUMEngine");
  // The statics outlive the unloading, so the report and the callback are cleared by hand; a
  // callback left behind could refer to objects that its owner has since destroyed.
  Report() = VORLumEngineReport();
  Progress() = nullptr;
}

// Hands out the live report, not a copy: the next operation or an unload changes what the
// reference shows.
const VORLumEngineReport& VORLumEngineLastReport() {
  return Report();
}

// An empty function switches progress off, as Step tests it before calling.
void VORLumEngineSetProgress(std::function<void(int, int)> progress) {
  Progress() = std::move(progress);
}

std::string VORLumEngineUser() {
  // The first variable that is set and not empty wins. The result is stored as the holder at
  // check-out and compared later, so a check-out made with VOR_USER=anna is refused at check-in
  // once VOR_USER names someone else.
  for (const char* name : {"VOR_USER", "USER", "LOGNAME"})
    if (const char* value = VORGetEnv(name); value && *value) return value;
  return "user";
}
