/*
 * Runs the steps the vault operations share: finding an item's files, matching them to the index,
 * checking state and holder, and bringing index, store, workspace and session in line. A Target
 * carries one file through them: TargetOf or Stack makes it, Lookup fills it from the index, and
 * the permission checks and ChangeWorkspace then rely on what Lookup found. Change wraps an
 * operation's work in an index transaction and takes newly stored files back on failure. Outcomes
 * gather in one static report, which an operation must clear with StartReport before its first
 * Failure or Line.
 */
#include "VORLumEngineSupport.h"

#include "VORDocumentServices.h"
#include "VORPdiAuthorizationManager.h"
#include "VORPdiFileOperation.h"
#include "VORPdiUnloadDocuments.h"
#include "VORPdiUnloadReloadManager.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORVaultFaults.h"
#include "VORxPDMInternalDescriptor.h"

#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <set>

namespace VORLum {

namespace {

VORLumEngineReport& TheReport() {
  static VORLumEngineReport report;
  return report;
}

// Files the change under way stored for the first time.
std::vector<std::string>& NewlyStored() {
  // Static because StoreBytes fills it while Change, further up the call chain, empties it and
  // uses it to undo a failed change.
  static std::vector<std::string> hashes;
  return hashes;
}

// Lookup calls this first, since the uuid found here is part of its search in the index. A uuid
// that is nil or cannot be read leaves target.uuid as it was.
void Describe(Target& target) {
  // A loaded document answers itself, as Stack reads its links from it: its
  // file is not read and parsed once more.
  if (target.document && !target.document->GetType().IsEmpty()) {
    target.type = target.document->GetType().str();
    VORUuid id;
    if (SUCCEEDED(target.document->GetUuid(id)) && !id.IsNil())
      target.uuid = id.UUID_to_chaine().str();
    return;
  }
  VORxPDMInternalDescriptor* descriptor = nullptr;
  if (SUCCEEDED(VORxPDMInternalDescriptor::CreateFileDescriptor(target.path, descriptor)) &&
      descriptor) {
    VORUnicodeString text;
    if (SUCCEEDED(descriptor->GetFileType(text))) target.type = text.str();
    VORUuid id;
    if (SUCCEEDED(descriptor->GetIdentifier(id)) && !id.IsNil())
      target.uuid = id.UUID_to_chaine().str();
    descriptor->Release();
  }
  // Last resort when the descriptor gave no type: the file's extension stands in for it.
  if (target.type.empty()) target.type = VORGetFileExtension(target.path).str();
}

// Revisions written out of a store that has no folder here, for the copy
// into the workspace; the folder goes when the operation ends.
class Staging {
public:
  // The error_code form of remove_all keeps a failed removal from throwing out of the destructor.
  // An empty _folder means that Put never made one.
  ~Staging() {
    std::error_code ec;
    if (!_folder.empty()) std::filesystem::remove_all(_folder, ec);
  }
  // Makes the folder on the first call and sets path to the written copy, named by its hash. The
  // copy lasts only as long as this object, so the object must outlive the file operation that
  // reads from it.
  HRESULT Put(const std::string& hash, const std::string& bytes, std::string& path,
              std::string& error) {
    if (_folder.empty()) {
      std::error_code ec;
      std::string pattern =
          (std::filesystem::temp_directory_path(ec) / "vorpdi-revisions-XXXXXX").string();
      // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
      // _folder is set only on success, which keeps the destructor off a folder that was not made.
      if (!::mkdtemp(pattern.data())) {
        error = pattern + ": a folder for the revisions cannot be made";
        return E_FAIL;
      }
      _folder = pattern;
    }
    path = _folder + "/" + hash;
    // The name is the content's hash, so two changes with the same bytes share one copy.
    if (VORFileExists(path)) return S_OK;
    if (FAILED(VORWriteFileAtomic(path, bytes, error))) {
      if (error.empty()) error = path + ": cannot be written";
      return E_FAIL;
    }
    return S_OK;
  }

private:
  std::string _folder;
};

// Why documents could not be unloaded, from the bits of their status.
std::string StatusText(int status) {
  std::string text;
  for (const std::string& name : VORPdiUnloadDocuments::StatusNames(status))
    text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "status " + std::to_string(status) : text;
}

// A logged unload error: 1 for a document that is not unloadable.
std::string ReasonText(int reason) {
  switch (reason) {
  case 0:
    return "the session could not unload it";
  case 1:
    return "not unloadable";
  case 5:
    return "forced, yet not unloaded";
  default:
    return "unload status " + std::to_string(reason);
  }
}

// What holds a loaded document in the session: ", locked", ", modified".
std::string StateText(const std::string& path) {
  // Looked up at the time of the report, so a document that has left the session adds nothing. The
  // leading comma lets the text follow ReasonText: "piston.vorpart (not unloadable, locked,
  // modified)".
  VORDocument* document = LoadedDocument(path);
  if (!document) return {};
  std::string text;
  if (document->IsLocked()) text += ", locked";
  if (document->IsModifiedInMemory()) text += ", modified";
  return text;
}

std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text)
    line += c == '\n' ? ' ' : c;
  // Line ends have become spaces by now, so "is locked\n" ends up as "is locked" and joins cleanly
  // with "; ".
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  return line;
}

} // namespace

// Replaces the whole report, so that the lines, error and rolledBack mark of the previous
// operation do not show up in this one.
void StartReport(const char* operation) {
  TheReport() = VORLumEngineReport();
  TheReport().operation = operation;
}

void Line(const std::string& action, const std::string& path, const std::string& detail) {
  TheReport().lines.push_back({action, path, detail});
}

// Returns E_FAIL so that callers can write "return Failure(...)". The last call wins: an outer
// message that should keep the inner one must include it, as ReplaceRevision does with ": check it
// out first".
HRESULT Failure(const std::string& error) {
  TheReport().error = error;
  return E_FAIL;
}

// Lines are written while the work goes on, before it is known to succeed. On failure they are
// dropped, while the error and the rolledBack mark stay.
HRESULT OnlyWhatWasDone(HRESULT hr) {
  if (FAILED(hr)) TheReport().lines.clear();
  return hr;
}

VORVault* TheVault() {
  VORVault* vault = VORVault::Current();
  if (!vault) Failure("no vault is open (give the vault folder with --vault DIR)");
  return vault;
}

std::string User() {
  return VORLumEngineUser();
}

long long Now() {
  return static_cast<long long>(std::time(nullptr));
}

std::string FileName(const std::string& path) {
  return VORGetFileName(path).str();
}

// Gives "piston.vorpart (P-100)" for a file the vault knows and "piston.vorpart" before Lookup or
// when it found no item.
std::string Name(const Target& target) {
  std::string name = FileName(target.path);
  if (target.Known()) name += " (" + target.item.partNumber + ")";
  return name;
}

std::string RevisionText(const Target& target, int number) {
  return target.item.partNumber + " revision " + std::to_string(number);
}

// The loaded document's path goes before the one the item gives. Empty for a null item, for no
// path and for a path that cannot be resolved, so callers test for empty.
std::string RealPathOf(VORIDBItemInt_var& item) {
  if (!item) return {};
  VORUnicodeString path;
  if (VORDocument* document = item->GetDocument()) path = document->StorageName();
  if (path.IsEmpty()) path = item->GetRealFullName();
  VORUnicodeString real;
  if (path.IsEmpty() || FAILED(VORGetRealPath(path, real))) return {};
  return real.str();
}

VORDocument* LoadedDocument(const std::string& path) {
  VORDocument* document = nullptr;
  if (FAILED(VORDocumentServices::GetDocumentInSession(path, document))) return nullptr;
  return document && !document->IsNull() ? document : nullptr;
}

Target TargetOf(const std::string& path) {
  Target target;
  target.path = path;
  target.document = LoadedDocument(path);
  return target;
}

// Walks the links breadth first, so the item's own file is targets[0], which CheckOutItems relies
// on. If A points at B and C, and both point at D, the result is A, B, C, D.
std::vector<Target> Stack(VORIDBItemInt_var& item) {
  std::vector<Target> targets;
  std::string root = RealPathOf(item);
  if (root.empty()) return targets;
  std::set<std::string> seen;
  std::deque<std::string> queue{root};
  while (!queue.empty()) {
    std::string path = queue.front();
    queue.pop_front();
    // D is queued twice in such a case but taken once, and a cycle of links ends here too. A
    // missing file is skipped, so a missing root gives an empty result.
    if (!seen.insert(path).second || !VORFileExists(path)) continue;
    Target target = TargetOf(path);
    VORListValVORUnicodeString pointed;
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
      VORUnicodeString real;
      if (SUCCEEDED(VORGetRealPath(name, real))) queue.push_back(real.str());
    }
    targets.push_back(std::move(target));
  }
  return targets;
}

// Writes through the same index as the change, so inside Change the entry is rolled back along
// with the rest.
HRESULT LogOperation(VORVault& vault, const char* operation, const Target& target, int revision,
                     const std::string& detail) {
  VORVaultOperation entry;
  entry.time = Now();
  entry.user = User();
  entry.operation = operation;
  entry.itemId = target.item.id;
  entry.revision = revision;
  entry.detail = detail;
  if (FAILED(vault.Index().AddOperation(entry))) return Failure(vault.Index().LastError());
  return S_OK;
}

HRESULT NoteIncompleteLinks(VORVault& vault, const std::string& why) {
  std::string links;
  if (FAILED(vault.Index().GetMeta("links", links))) return E_FAIL;
  // The first reason replaces "complete" and later ones are appended: "a" then "b" gives
  // "incomplete: a; b".
  if (links.empty() || links == "complete")
    links = "incomplete: " + why;
  else
    links += "; " + why;
  return vault.Index().SetMeta("links", links);
}

// S_OK does not mean that the vault has the file: an unknown file also succeeds, with an empty
// item and no revisions. Callers test Known() next.
HRESULT Lookup(VORVault& vault, Target& target) {
  Describe(target);
  HRESULT hr = vault.FindItemOfFile(target.path, target.uuid, target.item, &target.file);
  if (FAILED(hr)) return Failure(vault.Index().LastError());
  target.revisions.clear();
  if (hr == S_FALSE) {
    target.item = VORVaultItem();
    return S_OK;
  }
  if (FAILED(vault.Index().Revisions(target.item.id, target.revisions)))
    return Failure(vault.Index().LastError());
  // A number past the range of a revision (a forged or damaged row) names no
  // revision: nothing is done on it, as on a state that names none.
  for (const VORVaultRevision& revision : target.revisions)
    if (revision.number < 1)
      return Failure(Name(target) + ": the vault index holds a revision of it whose number is " +
                     "past the range of a revision (a forged or damaged row); refused");
  return S_OK;
}

// Judges by the item's state alone. Whose check-out it is, HeldByMe decides, so an operation on a
// checked-out item needs both.
bool Authorised(const Operation& operation, const Target& target) {
  int state = target.State();
  if (VORPdiAuthorizationManager::IsOperationAuthorized(operation.table, state)) return true;
  // Who holds a check-out is what the user needs to know next.
  std::string holder = state == VORVaultStateCheckedOut && !target.item.checkedOutBy.empty()
                           ? " by " + target.item.checkedOutBy
                           : std::string();
  Failure(Name(target) + ": " + operation.text + " refused: the item is " +
          VORVaultStateName(state) + holder + " (PDM state " + std::to_string(state) + ")");
  return false;
}

// A check-out with no holder (imported from a vault file, which keeps none) is
// held by nobody: whoever works on the file may check it in or undo it.
bool HeldByMe(const Operation& operation, const Target& target) {
  // An item that is not checked out passes as well, so true is no proof of a check-out; IsMine is
  // the test for that.
  if (target.State() != VORVaultStateCheckedOut || target.item.checkedOutBy.empty() ||
      target.item.checkedOutBy == User())
    return true;
  Failure(Name(target) + ": " + operation.text + " refused: checked out by " +
          target.item.checkedOutBy);
  return false;
}

bool IsMine(const Target& target) {
  return target.State() == VORVaultStateCheckedOut &&
         (target.item.checkedOutBy.empty() || target.item.checkedOutBy == User());
}

HRESULT StoreBytes(VORVault& vault, const std::string& path, const std::string& bytes,
                   std::string& hash) {
  std::string error;
  if (VORVaultFaults::Hit("store a file"))
    return Failure(path + ": cannot be stored (injected fault)");
  HRESULT hr = vault.Store().Put(bytes, hash, &error);
  if (FAILED(hr)) return Failure(error);
  // S_OK is taken to mean that Put added the content. Another success code is not recorded, so a
  // rollback leaves that content in the store for whatever else uses it.
  if (hr == S_OK) NewlyStored().push_back(hash);
  return S_OK;
}

// Runs body between Begin and Commit. Whatever body returns as a failure, or a failed Commit,
// undoes the index changes and removes the files listed by StoreBytes, so body must pass on every
// error it wants undone.
HRESULT Change(VORVault& vault, const std::function<HRESULT()>& body) {
  std::string damaged;
  // Checked before Begin: a refusal here has nothing to undo and leaves rolledBack unset.
  if (FAILED(vault.CheckIndexBeforeChange(damaged))) return Failure(damaged);
  if (FAILED(vault.Index().Begin())) return Failure(vault.Index().LastError());
  NewlyStored().clear();
  HRESULT hr = body();
  if (SUCCEEDED(hr) && FAILED(vault.Index().Commit())) hr = Failure(vault.Index().LastError());
  if (FAILED(hr)) {
    // The change held the index: nothing else can name what it stored.
    vault.Index().Rollback();
    TheReport().rolledBack = true;
    for (const std::string& hash : NewlyStored())
      vault.Store().Remove(hash);
  }
  NewlyStored().clear();
  std::string error;
  vault.Publish(error);
  return hr;
}

// Plans all changes, runs them as one file operation and turns its report into lines and one
// error. Called last inside Change, so that a refusal still rolls the index back. followers, when
// given, replaces the search for the documents that point at the replaced files.
HRESULT ChangeWorkspace(VORVault& vault, const std::vector<WorkspaceChange>& changes,
                        const std::vector<VORDocument*>* followers) {
  using M = VORPdiUnloadReloadManager;
  VORPdiFileOperationPlan plan;
  // A store that is not a folder here (a server's) hands over bytes: they
  // wait in a private folder of their own until the operation has copied them.
  Staging staging;
  for (const WorkspaceChange& change : changes) {
    VORPdiFileOperationEntry entry;
    entry.path = change.target->path;
    entry.uuid = change.target->uuid;
    entry.access = change.readOnly ? M::AccessReadOnly : M::AccessWritable;
    // An empty hash means that the bytes stay and only the access mode is asked for.
    if (!change.hash.empty()) {
      // A damaged stored file is found before anything is unloaded.
      std::string bytes, error;
      if (FAILED(vault.Store().Get(change.hash, bytes, &error))) return Failure(error);
      entry.move = M::MoveReplaced;
      std::string source = vault.Store().PathOf(change.hash);
      // An empty PathOf means that the store has no file here to copy from, so the bytes just read
      // are written to the staging folder.
      if (source.empty() && FAILED(staging.Put(change.hash, bytes, source, error)))
        return Failure(error);
      entry.revision = source;
      // Check-out sets no destination; ReplaceRevision names a file beside the old one, such as
      // piston-rev1.vorpart.
      entry.destination = change.destination;
    }
    plan.entries.push_back(std::move(entry));
  }
  if (plan.entries.empty()) return S_OK;
  VORPdiFileOperationOptions options;
  options.changeFiles = [](const VORPdiFileOperationPlan& files, VORPdiFileOperationReport& out) {
    if (VORVaultFaults::Hit("copy into the workspace")) {
      VORPdiFileChange change;
      change.kind = "copy";
      change.error = "the workspace cannot be written (injected fault)";
      out.fileChanges.push_back(change);
      return;
    }
    VORPdiChangeFilesOfOperation(files, out);
  };
  // The documents the operation is not about stay loaded, as the user's open
  // windows would keep them: held (locked) for the operation's length. The
  // replaced documents and those that point at them (to be re-routed) are not.
  std::vector<VORVar<VORDocument>> held;
  if (VORSession* session = VORSession::GetPtrSession()) {
    std::set<const VORDocument*> concerned;
    for (const VORPdiFileOperationEntry& entry : plan.entries) {
      if (entry.move != M::MoveReplaced) continue;
      VORDocument* replaced = LoadedDocument(entry.path.str());
      if (!replaced) continue;
      concerned.insert(replaced);
      // Without followers, every document pointing at a replaced one stays unlocked.
      // ReplaceRevision passes its products instead, so a drawing that points at the same part is
      // locked with the rest.
      if (!followers)
        for (VORDocument* pointing : replaced->IsPointedBy(1))
          concerned.insert(pointing);
    }
    if (followers) {
      for (VORDocument* follower : *followers)
        concerned.insert(follower);
    }
    // With nothing replaced in the session and no followers, no document needs to be held.
    if (!concerned.empty())
      for (VORDocument* document : session->GetListOfDocuments())
        if (document && !document->IsNull() && !concerned.count(document)) {
          document->Lock();
          held.emplace_back(document);
        }
  }
  VORPdiFileOperationReport report;
  HRESULT hr = VORPdiRunFileOperation(plan, options, report);
  // Unlocked before the report is read, because the failures below return early and would leave
  // the user's documents locked.
  for (VORVar<VORDocument>& document : held)
    if (!document->IsNull()) document->Unlock();
  for (const VORUnicodeString& unloaded : report.unloaded)
    Line("unloaded", unloaded.str(), "while its file changed");
  for (const VORPdiFileChange& change : report.fileChanges)
    if (change.done && change.kind == "copy") Line("copied", change.path.str(), "from the vault");
  for (const VORPdiReroutedDocument& rerouted : report.rerouted)
    if (rerouted.rerouted && rerouted.from != rerouted.to) {
      Line("re-routed", rerouted.document.str(),
           FileName(rerouted.from.str()) + " -> " + FileName(rerouted.to.str()));
      if (rerouted.saved) Line("saved", rerouted.document.str(), "points at the new file");
    }
  if (FAILED(report.storeResult)) {
    std::string why;
    // The session's lists count from 1 and the vectors from 0, hence the i + 1 for bunchStatuses
    // below.
    for (int i = 1; i <= report.errorPaths.Size(); ++i)
      why += (why.empty() ? "" : "; ") + FileName(report.errorPaths[i].str()) + " (" +
             ReasonText(report.errorReasons[i]) + StateText(report.errorPaths[i].str()) + ")";
    for (std::size_t i = 0; i < report.bunchDocuments.size(); ++i)
      why += (why.empty() ? "" : "; ") + FileName(report.bunchDocuments[i].str()) + " (" +
             StatusText(report.bunchStatuses[static_cast<int>(i) + 1]) + ")";
    // The session's own words: "is locked", "is used by a document that stays loaded".
    for (const std::string& message : report.reporterMessages)
      why += (why.empty() ? "" : "; ") + OneLine(message);
    return Failure("the documents of the files cannot be unloaded, nothing was changed: " +
                   (why.empty() ? std::string("the session refused") : why));
  }
  // The failures are tested from the most exact to the least: a file's own error, then a document
  // that could not be saved, then the bare result of the run.
  for (const VORPdiFileChange& change : report.fileChanges)
    if (!change.done) return Failure(change.error);
  for (const VORPdiReroutedDocument& rerouted : report.rerouted)
    if (!rerouted.saveError.empty())
      return Failure(rerouted.document.str() + ": cannot be saved: " + rerouted.saveError);
  if (FAILED(hr)) return Failure("the session could not be brought in line with the files");
  return S_OK;
}

// Goes by the state the operation left in each target, so it is called after success. Files the
// vault does not know keep their mode.
void ProtectFiles(const std::vector<Target>& targets) {
  for (const Target& target : targets) {
    if (!target.Known() || !VORFileExists(target.path)) continue;
    bool writable = IsMine(target) || target.State() == VORVaultStateNew;
    VORSetFileReadOnly(target.path, !writable);
    // Looked up again rather than taken from target.document, which was set before the operation
    // and may have been unloaded since.
    if (VORDocument* document = LoadedDocument(target.path))
      document->SetReadOnly(writable ? 0 : 1);
  }
}

} // namespace VORLum

// Refers to the live report: the next StartReport changes what the caller sees, so copy what must
// last.
const VORLumEngineReport& VORLumEngineLastReport() {
  return VORLum::TheReport();
}

void VORLumEngineResetReport() {
  VORLum::TheReport() = VORLumEngineReport();
}

namespace {
// Kept apart from the report, so StartReport and VORLumEngineResetReport leave it alone.
bool gRequirePreviews = false;
}

void VORLumEngineSetRequirePreviews(bool required) {
  gRequirePreviews = required;
}

bool VORLumEngineRequirePreviews() {
  return gRequirePreviews;
}

std::string VORLumEngineUser() {
  // The first variable that is set and not empty wins: an empty VOR_USER with USER "anna" gives
  // "anna". The name is stored as the holder of a check-out and compared later, so it must stay
  // the same until check-in.
  for (const char* name : {"VOR_USER", "USER", "LOGNAME"})
    if (const char* value = VORGetEnv(name); value && *value) return value;
  return "user";
}
