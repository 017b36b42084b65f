// The session's side of a PDM file operation. Before the PDM side replaces,
// moves or deletes files, or changes their access rights, it hands the plan
// to StoreAndUnload, which records it and unloads the documents whose files
// will be replaced. After the files changed, RerouteAndAccess brings the
// session in line with the disk: it closes the editors of deleted documents,
// unloads documents whose files left the disk unless staying documents still
// need them, applies the access rights, re-routes the links of the staying
// documents to the new files, reopens the editors that the unload closed and
// empties the plan.
//
// The plan lives in process-wide lists from StoreAndUnload to
// RerouteAndAccess; the calls of one operation must not interleave with
// another's.
#pragma once

#include "VORExport.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VORDocument;

// The session's side of a PDM file operation: unload before, re-route after.
class VOR_EXPORT VORPdiUnloadReloadManager {
public:
  // Move operations of a plan entry.
  static constexpr int MoveNone = 0;          // the file stays
  static constexpr int MoveReplaced = 1;      // replaced by another revision
  static constexpr int MoveLeaving = 2;       // the file leaves
  static constexpr int MoveLeavingClosed = 3; // it leaves and its editor is closed
  // Access-right operations.
  static constexpr int AccessNone = 0;
  static constexpr int AccessReadOnly = 1;
  static constexpr int AccessWritable = 2;
  // Where a logged error happened.
  static constexpr int CaseLeavingDisk = 1; // unloading documents whose files left
  static constexpr int CaseReplaced = 2;    // unloading replaced documents

  VORPdiUnloadReloadManager() = default;
  virtual ~VORPdiUnloadReloadManager();

  // Records the plan (paths, UUIDs, moves and access rights in step; a
  // repeated path keeps its first entry; destinations: one per replaced path,
  // or null/empty for "each its own") and unloads the replaced documents, one
  // by one (bunch mode 0) or as a bunch. 0, or 0x80004005 for lists of
  // different sizes, an unknown move, or an unload that failed (the plan is
  // kept for RerouteAndAccess then too).
  static HRESULT StoreAndUnload(VORListValVORUnicodeString& paths,
                                VORListValVORUnicodeString& uuids, VORRawCollint& moves,
                                VORRawCollint& accessRights, int force,
                                VORListValVORUnicodeString* destinations, int bunchMode);
  // Brings the session in line with the disk after the files changed (once
  // per plan). paths gets the files that staying documents still need
  // (without duplicates). A non-zero transactions flag locks the editors'
  // transactions meanwhile and leaves the documents that the re-routing alone
  // made dirty as they were. 0 when there was nothing to do; else 0 or
  // 0x80004005 (a re-route failed with the reroute panel on, or an unknown
  // error appeared in the session's reporter).
  static HRESULT RerouteAndAccess(VORListValVORUnicodeString& paths, int transactionsFlag);
  // Resets the lightweight mode of the overwritten files in the "Fenwick"
  // environment. Always 0.
  static HRESULT ResetLWMode();
  // Non-zero: documents are known by their storage names in the "File"
  // environment; 0: by their physical paths in the "Fenwick" one. 0.
  static HRESULT SetDocEnv(int useFileEnvironment);
  // The paths of the whole operation's context (files that may leave).
  static void StoreAllDocsOfContext(VORListValVORUnicodeString& paths);
  // Empties the plan (not the error lists, the bunch statuses, the editors to
  // close nor the context).
  static void EmptyAll();
  // The documents of the last bunch that could not be unloaded, with their
  // statuses (VORPdiUnloadDocuments bits); handed out once. 0x80004005 when
  // the two lists differ in size.
  static HRESULT GetError(VORListPtrVORDocument& documents, VORRawCollint& statuses);
  // The paths that could not be unloaded, with the reason (the unload status,
  // or 1 for a bunch) and the case; handed out once. 0x80004005 when the
  // lists differ in size.
  static HRESULT GetLoggedErrors(VORListValVORUnicodeString& paths, VORRawCollint& reasons,
                                 VORRawCollint& cases);
  // flag 1 when the session's reporter holds an error that re-routing does not
  // explain; known re-route errors are dropped from it. 0, or 0x80004005
  // without session or reporter.
  static HRESULT IntrospectLogError(int& flag);
  // Opens a document that failed to unload again and appends its display
  // name. The open's result; 0x80004005 for a null document.
  static HRESULT GLobalLoadOnUnloadDocKO(VORDocument* document, VORListValVORUnicodeString& names);
  // The name of the event sent to a document when a document it points at
  // may now be another revision (a VORPdiEventNotification carrying it,
  // published by the document through its default callback manager).
  static const char* PDI_ChangeOfPointedRevisionMaybe();

  // True while a recorded plan waits for RerouteAndAccess.
  static bool HasRerouteLeftToDo() { return _IsThereSomeRerouteLeftToDo != 0; }

private:
  static HRESULT CheckUnloadableStatusAndUnload();
  static HRESULT UnloadIndividualDoc(VORListValVORUnicodeString& names, int force);
  static HRESULT UnloadDocuments(VORListPtrVORDocument& bunch);
  static VORDocument* GetDocInSessionFromIndex(int position);
  static HRESULT EventDispatchOnChangeOfPointedRevisionMaybe(VORDocument* document);
  static HRESULT CloseEditors();
  static HRESULT CheckFilePresenceOnDisc(VORListValVORUnicodeString& paths);
  static HRESULT ChangeAccessRights();
  static void LockAllTransactions();
  static void UnLockAllTransactions();
  static HRESULT ReroutingReopen(int transactionsFlag);
  static HRESULT OpenEditor(const VORUnicodeString& path);
  static void AddDocToClose(VORDocument* document);
  static VORListValVORUnicodeString GiveMeAllDocsForOperation();
  static void EmptyAllDocsStoredForOperation();
  // The path a document is known by: its storage name in the "File"
  // environment, else its physical path; empty when it has none.
  static VORUnicodeString PathOfDocument(VORDocument* document);

  friend struct VORPdiUnloadReloadManagerLists; // load and unload

  static VORListValVORUnicodeString _listFullPath;
  static VORListValVORUnicodeString _listUuid;
  static VORRawCollint _listFileMove;
  static VORRawCollint _listAccessRight;
  static VORRawCollint _LISTPROCESS_ACCESSRIGHT_INDEX;
  static VORRawCollint _listOfIndex;
  static VORListValVORUnicodeString _LISTPROCESS_REROUTE_SOURCE_PATH;
  static VORListValVORUnicodeString _LISTPROCESS_REROUTE_DEST_PATH;
  static VORListValVORUnicodeString _LISTOFFILEPATH_OVERWRITTEN;
  static VORListValVORUnicodeString _LIST_INITIAL_BUNCH_DEST_PATH;
  static VORListPtrVORDocument _LISTPROCESS_EDITORS_TO_CLOSE;
  static VORListValVORUnicodeString _LISTPROCESS_EDITORS_TO_REOPEN;
  static VORListValVORUnicodeString _FullPathImpliedInOperation;
  static VORListPtrVORDocument _listDocsModifiedOrLocked;
  static VORRawCollint _listDocStatus;
  static VORListValVORUnicodeString _listErrorDocs;
  static VORRawCollint _listErrorReasons;
  static VORRawCollint _listErrorCase;
  static int _someFilesMayBeLeaving;
  static int _IsThereSomeRerouteLeftToDo;
  static int _useFileEnv;
};
