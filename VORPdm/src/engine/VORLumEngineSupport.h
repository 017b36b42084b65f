// What the operations of the engine "LUMEngine" share: the files an operation
// works on, the report, the change of the vault, the file operations on the
// session.
#pragma once

#include "VORDocument.h"
#include "VORIDBItemInt.h"
#include "VORLumEngine.h"
#include "VORVault.h"

#include <functional>
#include <string>
#include <vector>

namespace VORLum {

// One file an operation works on.
struct Target {
  std::string path;                // real path
  VORDocument* document = nullptr; // loaded, or null
  std::string type;
  std::string uuid;
  VORVaultItem item; // id 0 when the vault does not know it
  VORVaultWorkspaceFile file;
  std::vector<VORVaultRevision> revisions;

  bool Known() const { return item.id != 0; }
  int State() const { return Known() ? item.state : VORVaultStateNew; }
  int Latest() const { return revisions.empty() ? 0 : revisions.back().number; }
  // The revision the workspace file holds (an older one after a replace),
  // else the latest; null when there is none.
  const VORVaultRevision* Held() const {
    for (const VORVaultRevision& revision : revisions)
      if (revision.number == file.revision) return &revision;
    return revisions.empty() ? nullptr : &revisions.back();
  }
};

// The operation's name in the authorisation table, and as the user reads it.
struct Operation {
  const char* table;
  const char* text;
};
inline constexpr Operation kCheckIn{"CHECKIN", "check-in"};
inline constexpr Operation kCheckOut{"CHECKOUT", "check-out"};
inline constexpr Operation kUndoCheckOut{"UNDOCHECKOUT", "undo check-out"};
inline constexpr Operation kNewRelease{"NEWRELEASE", "new revision"};
inline constexpr Operation kApprove{"APPROVE", "release"};
// Replacing a revision changes and saves the products that place the part:
// they must be open for changes, as for a check-in.
inline constexpr Operation kReplaceRevision{"CHECKIN", "replace revision"};

void StartReport(const char* operation);
void Line(const std::string& action, const std::string& path, const std::string& detail);
// Sets the report's error; E_FAIL.
HRESULT Failure(const std::string& error);
// An operation that failed and changed nothing reports no line of what it
// was about to do: its lines go, its error stays. Answers hr.
HRESULT OnlyWhatWasDone(HRESULT hr);

// The vault, or null (and the report's error).
VORVault* TheVault();
std::string User();
long long Now();
std::string FileName(const std::string& path);
// "piston.vorpart (PRT-1101)"
std::string Name(const Target& target);
std::string RevisionText(const Target& target, int number);

// The real path of an item's file; empty when it has none.
std::string RealPathOf(VORIDBItemInt_var& item);
VORDocument* LoadedDocument(const std::string& path);
Target TargetOf(const std::string& path);
// The file of an item and every file it points at, each once, the item's first.
std::vector<Target> Stack(VORIDBItemInt_var& item);
// Fills in what the vault knows of a target.
HRESULT Lookup(VORVault& vault, Target& target);

// false (and the report's error) when the table refuses the operation in the
// target's state, or someone else holds the target.
bool Authorised(const Operation& operation, const Target& target);
bool HeldByMe(const Operation& operation, const Target& target);
bool IsMine(const Target& target);

// One change of the vault: Begin, body, Commit; on any failure the index is
// rolled back and the files the change stored for the first time are removed.
HRESULT Change(VORVault& vault, const std::function<HRESULT()>& body);
// Writes a line of the vault's log for the change under way: the operation
// on the target's item ("check-in", "check-out", ...), the revision it made
// or put in place. E_FAIL with the report's error.
HRESULT LogOperation(VORVault& vault, const char* operation, const Target& target, int revision,
                     const std::string& detail);
// Marks the where-used rows incomplete (a stored file whose pointers could
// not be read), adding why to what the index says already.
HRESULT NoteIncompleteLinks(VORVault& vault, const std::string& why);
// Stores bytes for the change under way.
HRESULT StoreBytes(VORVault& vault, const std::string& path, const std::string& bytes,
                   std::string& hash);

// A file of a workspace change: its latest content (a stored file, empty
// hash: it stays as it is), where it goes (empty: over path) and its access.
struct WorkspaceChange {
  Target* target = nullptr;
  std::string hash;
  std::string destination;
  bool readOnly = false;
};
// Changes workspace files through the session's unload/reload plan: the
// loaded documents of replaced files are unloaded first (a refusal changes
// nothing and says why), the files are written from the store, access bits
// set, links re-routed to destinations and the re-routed documents saved.
// followers: the documents to re-route, when not every loaded document that
// points at a replaced file (the others are held as they are).
HRESULT ChangeWorkspace(VORVault& vault, const std::vector<WorkspaceChange>& changes,
                        const std::vector<VORDocument*>* followers = nullptr);

// The read-only bits of checked-in files: only what the user holds checked
// out (or what is new) stays writable.
void ProtectFiles(const std::vector<Target>& targets);

} // namespace VORLum
