// A whole PDM file operation on the session and the disk, as a PDM client
// carries it out when a user replaces a file by another revision, moves or
// deletes files, or changes their access rights:
//
//   1. VORPdiUnloadReloadManager::StoreAndUnload with the plan;
//   2. the file changes on disk: each new revision copied to its destination
//      (atomically), the files that leave removed, read-only bits set or
//      cleared;
//   3. VORPdiUnloadReloadManager::RerouteAndAccess;
//   4. the documents whose links now point at other files are saved, so that
//      the files on disk agree with the session.
//
// A failure in step 1 changes no file. Each file change of step 2 is made
// completely or not at all; a failed one is reported and the others are
// still made. VORPdiPreviewFileOperation tells what the operation would do
// without changing the session or the disk.
//
// Plan files ({"format": 1, "files": [...]}, docs/file-operations.md) are
// read by VORPdiReadFileOperationPlan; callers with a plan of their own fill
// VORPdiFileOperationPlan directly.
#pragma once

#include "VORExport.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <functional>
#include <string>
#include <vector>

class VORDocument;

// One file of the plan. Paths are real paths.
struct VORPdiFileOperationEntry {
  VORUnicodeString path;
  VORUnicodeString uuid;
  int move = 0;   // VORPdiUnloadReloadManager::Move*
  int access = 0; // VORPdiUnloadReloadManager::Access*
  // Move 1: the file that holds the new revision, and where it goes (empty:
  // over path).
  VORUnicodeString revision;
  VORUnicodeString destination;

  // Where the document of the entry lives after the operation.
  const VORUnicodeString& FinalPath() const { return destination.IsEmpty() ? path : destination; }
};

// The files of a file operation, each with its move and access right.
struct VORPdiFileOperationPlan {
  std::vector<VORPdiFileOperationEntry> entries;
  // The folder of the plan file (plans read from a file), else empty.
  VORUnicodeString folder;
};

// How a file operation is carried out.
struct VORPdiFileOperationOptions {
  int bunch = 0;            // unload the replaced documents as a bunch
  int force = 0;            // unload them even when they are not unloadable
  int transactionsFlag = 1; // lock the editors' transactions while re-routing
  int useFileEnvironment = 0;
  // Step 2; the standard changes when empty. A caller whose files come from
  // elsewhere (a vault) passes its own; it records what it did in the report.
  std::function<void(const VORPdiFileOperationPlan&, struct VORPdiFileOperationReport&)>
      changeFiles;
};

// A document that pointed at a replaced file, and what became of it.
struct VORPdiReroutedDocument {
  VORUnicodeString document; // its storage name
  VORUnicodeString from;
  VORUnicodeString to;
  bool rerouted = false; // it points at the destination now
  int dirtyBefore = 0;   // its dirty status before the re-route
  int dirtyAfter = 0;    // and right after it (before any save)
  bool saved = false;    // saved in step 4
  std::string saveError; // why step 4 could not save it
};

// One change of a file on disk (step 2) and how it went.
struct VORPdiFileChange {
  std::string kind; // "copy", "remove", "read-only", "writable"
  VORUnicodeString path;
  VORUnicodeString from; // copy: the revision file
  bool done = false;
  std::string error;
};

// A document that stays in the session and points at a file that leaves the
// disk: without that file it cannot be opened from the disk again.
struct VORPdiNeededFile {
  VORUnicodeString document; // its storage name
  VORUnicodeString path;     // the file that leaves
};

// What a file operation did, step by step.
struct VORPdiFileOperationReport {
  // Why the operation was refused before it began (VORPdiCheckFileOperation);
  // empty when it ran.
  std::string refused;
  HRESULT storeResult = S_OK;
  HRESULT rerouteResult = S_OK;
  bool filesChanged = false; // step 2 ran
  // Storage names of the documents that left the session in step 1, and in
  // step 3 (files that left the disk).
  std::vector<VORUnicodeString> unloaded;
  std::vector<VORUnicodeString> unloadedLeaving;
  std::vector<VORPdiFileChange> fileChanges;
  std::vector<VORPdiReroutedDocument> rerouted;
  // Storage names of the documents whose editors the unload closed, and the
  // paths of the editors open afterwards that were not open before.
  std::vector<VORUnicodeString> editorsClosed;
  std::vector<VORUnicodeString> editorsReopened;
  VORListValVORUnicodeString pathsToRestore;
  // GetLoggedErrors and GetError.
  VORListValVORUnicodeString errorPaths;
  VORRawCollint errorReasons;
  VORRawCollint errorCases;
  std::vector<VORUnicodeString> bunchDocuments;
  VORRawCollint bunchStatuses;
  // The session reporter's messages after the operation.
  std::vector<std::string> reporterMessages;
  // The staying documents that point at a file the operation removed, as
  // they were before it; missing: those whose file is gone afterwards.
  std::vector<VORPdiNeededFile> neededLeaving;
  std::vector<VORPdiNeededFile> missing;
};

// What the operation would do (VORPdiPreviewFileOperation).
struct VORPdiFileOperationPreview {
  // Why the operation would be refused before it began; then nothing else is
  // filled in.
  std::string refused;
  // A document to unload, and whether it can be.
  struct Unload {
    VORUnicodeString document;
    bool unloadable = false;
    bool forced = false;
    bool analysisFailed = false;
    int status = 0; // bunch mode: its bunch status bits
  };
  std::vector<Unload> replaced; // loaded documents of replaced files
  bool bunchUnloadable = true;  // bunch mode
  // Documents outside the bunch that hold it, with their status bits.
  std::vector<Unload> holders;
  std::vector<VORPdiReroutedDocument> reroutes; // rerouted stays false
  // A file whose access right would change.
  struct Access {
    VORUnicodeString path;
    int access = 0;
    bool loaded = false;
  };
  std::vector<Access> accessRights;
  // A file that would leave the disk.
  struct Leaving {
    VORUnicodeString path;
    bool loaded = false;
    bool editorClosed = false; // move 3
  };
  std::vector<Leaving> leaving;
  // The staying documents that point at a file that would leave.
  std::vector<VORPdiNeededFile> neededLeaving;
  std::vector<VORPdiFileChange> fileChanges; // done stays false
};

// Reads a plan file. Paths are relative to the plan's folder; a path that
// leads out of that folder (through "..", a symbolic link or an absolute
// path) is refused. 0; E_FAIL and an error naming the entry and the field.
VOR_EXPORT HRESULT VORPdiReadFileOperationPlan(const VORUnicodeString& planPath,
                                               VORPdiFileOperationPlan& plan, std::string& error);

// What the session forbids before anything happens: a new revision going
// over the file of another loaded document, a document that step 4 would
// save lying outside the plan's folder (plans read from a file), and, unless
// forced, a file leaving the disk while its document holds unsaved edits.
// 0; E_FAIL and the reason.
VOR_EXPORT HRESULT VORPdiCheckFileOperation(const VORPdiFileOperationPlan& plan,
                                            const VORPdiFileOperationOptions& options,
                                            std::string& error);

// Steps 1 to 4, after VORPdiCheckFileOperation. 0; E_FAIL when a step failed (the report says
// which).
VOR_EXPORT HRESULT VORPdiRunFileOperation(const VORPdiFileOperationPlan& plan,
                                          const VORPdiFileOperationOptions& options,
                                          VORPdiFileOperationReport& report);

// The standard file changes of step 2, recorded in the report. Each file is
// checked again right before its change: one that has become a symbolic link,
// a folder or another kind of file, or that a folder on its way that became a
// symbolic link now puts elsewhere, is left alone and the change fails.
VOR_EXPORT void VORPdiChangeFilesOfOperation(const VORPdiFileOperationPlan& plan,
                                             VORPdiFileOperationReport& report);

// What the operation would do. Touches neither the session nor the disk.
VOR_EXPORT HRESULT VORPdiPreviewFileOperation(const VORPdiFileOperationPlan& plan,
                                              const VORPdiFileOperationOptions& options,
                                              VORPdiFileOperationPreview& preview);
