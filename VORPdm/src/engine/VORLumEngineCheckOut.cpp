// Check-out, undo check-out, release, new revision and replace revision:
// changes of an item's state and of the workspace files, through the session's
// unload/reload plan.
#include "VORLumEngineOperations.h"
#include "VORLumEngineSupport.h"

#include "VORSystemServices.h"

#include <charconv>
#include <filesystem>

namespace VORLum {

namespace {

// The hash of a workspace file, empty when it cannot be read.
std::string HashOf(const std::string& path) {
  std::string hash;
  if (!VORFileExists(path) || FAILED(VORSha256File(path, hash))) return {};
  return hash;
}

// The change that puts a revision into the workspace: its stored file when
// the file there differs, else the file stays.
WorkspaceChange Restore(Target& target, const VORVaultRevision& revision, bool readOnly) {
  WorkspaceChange change;
  change.target = &target;
  change.readOnly = readOnly;
  if (HashOf(target.path) != revision.hash) change.hash = revision.hash;
  return change;
}

// A change of the state of one item, after the table allowed it.
HRESULT ChangeState(VORIDBItemInt_var& item, const Operation& operation, const char* report,
                    const std::function<HRESULT(VORVault&, Target&)>& apply) {
  StartReport(report);
  VORVault* vault = TheVault();
  if (!vault) return E_FAIL;
  std::string path = RealPathOf(item);
  if (path.empty()) return Failure("the item has no file");
  std::vector<Target> targets{TargetOf(path)};
  HRESULT hr = Change(*vault, [&]() -> HRESULT {
    Target& target = targets[0];
    if (FAILED(Lookup(*vault, target))) return E_FAIL;
    if (!target.Known())
      return Failure(Name(target) + ": " + operation.text + " refused: not in the vault");
    if (!Authorised(operation, target) || !HeldByMe(operation, target)) return E_FAIL;
    HRESULT applied = apply(*vault, target);
    if (FAILED(applied)) return applied;
    if (FAILED(vault->Index().SaveItem(target.item))) return Failure(vault->Index().LastError());
    return S_OK;
  });
  if (SUCCEEDED(hr)) ProtectFiles(targets);
  // A refusal (the workspace could not change) rolls the index back too.
  return OnlyWhatWasDone(hr);
}

} // namespace

HRESULT CheckOutItems(VORIDBItemInt_var& item, bool propagate) {
  StartReport("check-out");
  VORVault* vault = TheVault();
  if (!vault) return E_FAIL;
  // The item alone is not walked down to what it points at.
  std::vector<Target> targets;
  if (propagate) {
    targets = Stack(item);
  } else if (std::string path = RealPathOf(item); !path.empty() && VORFileExists(path)) {
    targets.push_back(TargetOf(path));
  }
  if (targets.empty()) return Failure("the item has no file to check out");
  std::string user = User();
  std::vector<bool> taken(targets.size(), false);
  HRESULT hr = Change(*vault, [&]() -> HRESULT {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      Target& target = targets[i];
      if (FAILED(Lookup(*vault, target))) return E_FAIL;
      if (i == 0 && !target.Known())
        return Failure(Name(target) + ": check-out refused: not in the vault (check it in first)");
      // Below the item, only what is checked in follows it.
      if (i > 0 && target.State() != VORVaultStateCheckedIn) continue;
      if (!Authorised(kCheckOut, target)) return E_FAIL;
      if (target.revisions.empty())
        return Failure(Name(target) + ": check-out refused: the vault holds no revision of it");
      // A file holding an older revision, put in place by a replace of the
      // revision, is what the products point at on purpose: the latest never
      // goes over it.
      if (target.file.revision != 0 && target.file.revision != target.Latest()) {
        const std::string held = RevisionText(target, target.file.revision);
        if (i == 0)
          return Failure(Name(target) + ": check-out refused: the file holds " + held +
                         ", not the latest (" + std::to_string(target.Latest()) +
                         "); check out the file of the latest revision");
        Line("kept", target.path,
             held + ", chosen in place of the latest (" + std::to_string(target.Latest()) +
                 "): not checked out");
        continue;
      }
      // Bytes that are not those of the revision the file holds are work
      // that no revision keeps: whatever the file's mode says (root, a
      // chmod, a share that drops it), the check-out does not go over them.
      if (const VORVaultRevision* held = target.Held();
          held && VORFileExists(target.path) && HashOf(target.path) != held->hash) {
        const std::string since = RevisionText(target, held->number);
        if (!VORLumEngineDiscardChanges())
          return Failure(Name(target) + ": check-out refused: the file differs from " + since +
                         " and its changes are in no revision (check it in, or move it away, "
                         "to keep them; --discard-changes drops them)");
        Line("discarded", target.path, "changes of the file (since " + since + ")");
      }
      taken[i] = true;
    }
    std::vector<WorkspaceChange> changes;
    long long now = Now();
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (!taken[i]) continue;
      Target& target = targets[i];
      const VORVaultRevision& latest = target.revisions.back();
      changes.push_back(Restore(target, latest, false));
      target.item.state = VORVaultStateCheckedOut;
      target.item.checkedOutBy = user;
      target.item.checkedOutAt = now;
      if (FAILED(vault->Index().SaveItem(target.item)) ||
          FAILED(vault->Index().SaveWorkspaceFile({target.path, target.item.id, latest.number})))
        return Failure(vault->Index().LastError());
      Line("checked out", target.path, RevisionText(target, latest.number));
      if (FAILED(LogOperation(*vault, "check-out", target, latest.number, ""))) return E_FAIL;
    }
    // Last, so that a refused unload leaves the index as it was.
    return ChangeWorkspace(*vault, changes);
  });
  if (SUCCEEDED(hr)) ProtectFiles(targets);
  return OnlyWhatWasDone(hr);
}

HRESULT UndoCheckOutItem(VORIDBItemInt_var& item) {
  return ChangeState(item, kUndoCheckOut, "undo check-out", [](VORVault& vault, Target& target) {
    int number = target.Latest();
    target.item.state = number ? VORVaultStateCheckedIn : VORVaultStateNew;
    target.item.checkedOutBy.clear();
    target.item.checkedOutAt = 0;
    if (FAILED(LogOperation(vault, "undo check-out", target, number, ""))) return E_FAIL;
    if (!number) return S_OK;
    Line("checked in", target.path, RevisionText(target, number) + " back in the workspace");
    if (FAILED(vault.Index().SaveWorkspaceFile({target.path, target.item.id, number})))
      return Failure(vault.Index().LastError());
    // The work done since the check-out is thrown away: said, file by file.
    WorkspaceChange change = Restore(target, target.revisions.back(), true);
    if (target.document && (target.document->GetDirtyStatus() != VOROmbDocNotModified ||
                            target.document->IsModifiedInMemory()))
      Line("discarded", target.path, "unsaved edits (of the session)");
    if (!change.hash.empty())
      Line("discarded", target.path,
           "changes of the file (since " + RevisionText(target, number) + ")");
    return ChangeWorkspace(vault, {change});
  });
}

HRESULT NewReleaseItem(VORIDBItemInt_var& item) {
  return ChangeState(item, kNewRelease, "new revision", [](VORVault& vault, Target& target) {
    target.item.state = VORVaultStateCheckedOut;
    target.item.checkedOutBy = User();
    target.item.checkedOutAt = Now();
    Line("checked out", target.path,
         target.item.partNumber + ": its next check-in makes revision " +
             std::to_string(target.Latest() + 1));
    return LogOperation(vault, "revise", target, target.Latest(),
                        "its next check-in makes revision " + std::to_string(target.Latest() + 1));
  });
}

HRESULT ReleaseItem(VORIDBItemInt_var& item) {
  return ChangeState(item, kApprove, "release", [](VORVault& vault, Target& target) {
    // Only what the vault holds and nobody works on can be released.
    if (target.revisions.empty())
      return Failure(Name(target) + ": release refused: the vault holds no revision of it");
    if (target.State() == VORVaultStateCheckedOut)
      return Failure(Name(target) + ": release refused: checked out (check it in first)");
    target.item.state = VORVaultStateReleased;
    Line("released", target.path, RevisionText(target, target.Latest()));
    return LogOperation(vault, "release", target, target.Latest(), "");
  });
}

HRESULT ReplaceRevision(VORIDBItemInt_var& item, const VORUnicodeString& revisionText) {
  StartReport("replace revision");
  VORVault* vault = TheVault();
  if (!vault) return E_FAIL;
  std::string path = RealPathOf(item);
  if (path.empty()) return Failure("the item has no file");
  int number = 0;
  const std::string text = revisionText.str();
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || end != text.data() + text.size() || number < 1) {
    // Shown in part: the text may be of any length.
    std::string shown = text.size() > 40 ? text.substr(0, 40) + "..." : text;
    return Failure("'" + shown + "' is not a revision number (1, 2, ...)");
  }
  // "01" is revision 1: messages and the file's name give the number.
  const std::string numberText = std::to_string(number);
  std::vector<Target> targets{TargetOf(path)};
  VORDocument* part = targets[0].document;
  if (!part) return Failure(FileName(path) + ": replace revision refused: the file is not loaded");
  // The products that point at it; other documents (drawings) keep the file
  // they point at.
  std::vector<VORDocument*> products;
  for (VORDocument* pointing : part->IsPointedBy(1))
    if (pointing && !pointing->IsNull() && pointing->IsAKindOf("VORProduct")) {
      products.push_back(pointing);
      targets.push_back(TargetOf(pointing->StorageName().str()));
    }
  return Change(*vault, [&]() -> HRESULT {
    for (Target& target : targets)
      if (FAILED(Lookup(*vault, target))) return E_FAIL;
    Target& target = targets[0];
    if (!target.Known())
      return Failure(Name(target) + ": replace revision refused: not in the vault");
    const VORVaultRevision* wanted = nullptr;
    for (const VORVaultRevision& revision : target.revisions)
      if (revision.number == number) wanted = &revision;
    if (!wanted)
      return Failure(Name(target) + ": the vault holds no revision " + numberText +
                     " of it (latest: " + std::to_string(target.Latest()) + ")");
    if (targets.size() == 1)
      return Failure(Name(target) + ": no loaded product places it: nothing to replace");
    // The products change and are saved: they must be open for changes.
    for (std::size_t i = 1; i < targets.size(); ++i)
      if (targets[i].Known() &&
          (!Authorised(kReplaceRevision, targets[i]) || !HeldByMe(kReplaceRevision, targets[i])))
        return Failure(VORLumEngineLastReport().error + ": check it out first");
    // The revision beside the file: piston.vorpart, revision 1: piston-rev1.vorpart.
    std::filesystem::path file(path);
    std::string destination = (file.parent_path() / (file.stem().string() + "-rev" + numberText +
                                                     file.extension().string()))
                                  .string();
    // A file of that name is the user's unless the index has it as this very
    // revision and its bytes are that revision's (the replace made again).
    if (VORFileExists(destination)) {
      VORVaultWorkspaceFile there;
      bool same = vault->Index().FindWorkspaceFile(destination, there) == S_OK &&
                  there.itemId == target.item.id && there.revision == number &&
                  HashOf(destination) == wanted->hash;
      if (!same)
        return Failure(FileName(destination) + ": replace revision refused: the file exists and " +
                       "is not " + RevisionText(target, number) +
                       " (move it away; going over it would lose it)");
    }
    WorkspaceChange change;
    change.target = &target;
    change.destination = destination;
    change.readOnly = true; // an older revision is never worked on
    change.hash = wanted->hash;
    if (FAILED(vault->Index().SaveWorkspaceFile({destination, target.item.id, number})))
      return Failure(vault->Index().LastError());
    Line("revision", destination, RevisionText(target, number) + " in place of " + FileName(path));
    std::string into;
    for (std::size_t i = 1; i < targets.size(); ++i)
      into += (into.empty() ? "in " : ", ") + FileName(targets[i].path);
    if (FAILED(LogOperation(*vault, "replace revision", target, number, into))) return E_FAIL;
    return ChangeWorkspace(*vault, {change}, &products);
  });
}

} // namespace VORLum
