// The plan of a PDM file operation and the unload of the replaced documents.
#include "VORPdiUnloadReloadManager.h"

#include "VORAfrRepCreation.h"
#include "VORDocEnvManager.h"
#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORIDBItemInPDM.h"
#include "VORNotification.h"
#include "VORPdiEngineOperations.h"
#include "VORPdiEventNotification.h"
#include "VORPdiFullPathServices.h"
#include "VORPdiIsDocValidForTrellan.h"
#include "VORPdiItemManager.h"
#include "VORPdiItemResolution.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiServicesLoad.h"
#include "VORPdiTraces.h"
#include "VORPdiUnload.h"
#include "VORPdiUnloadDocuments.h"
#include "VORSession.h"
#include "VORStorageManager.h"
#include "VORSystemServices.h"
#include "session/VORPdiUnloadReloadHelpers.h"

// These static lists form one plan shared by all instances. _listFullPath, _listUuid,
// _listFileMove and _listAccessRight run in step: position j describes the same file in each.
VORListValVORUnicodeString VORPdiUnloadReloadManager::_listFullPath;
VORListValVORUnicodeString VORPdiUnloadReloadManager::_listUuid;
VORRawCollint VORPdiUnloadReloadManager::_listFileMove;
VORRawCollint VORPdiUnloadReloadManager::_listAccessRight;
VORRawCollint VORPdiUnloadReloadManager::_LISTPROCESS_ACCESSRIGHT_INDEX;
// Positions in _listFullPath of the files to replace. It runs in step with the two re-route path
// lists, so entry k belongs to source k and destination k. If files 2 and 3 of the plan are
// replaced, it holds 2, 3, and k = 1 stands for j = 2.
VORRawCollint VORPdiUnloadReloadManager::_listOfIndex;
VORListValVORUnicodeString VORPdiUnloadReloadManager::_LISTPROCESS_REROUTE_SOURCE_PATH;
VORListValVORUnicodeString VORPdiUnloadReloadManager::_LISTPROCESS_REROUTE_DEST_PATH;
VORListValVORUnicodeString VORPdiUnloadReloadManager::_LISTOFFILEPATH_OVERWRITTEN;
// In step with the bunch, not with _listOfIndex, since files without a loaded document are left
// out.
VORListValVORUnicodeString VORPdiUnloadReloadManager::_LIST_INITIAL_BUNCH_DEST_PATH;
VORListPtrVORDocument VORPdiUnloadReloadManager::_LISTPROCESS_EDITORS_TO_CLOSE;
VORListValVORUnicodeString VORPdiUnloadReloadManager::_LISTPROCESS_EDITORS_TO_REOPEN;
VORListValVORUnicodeString VORPdiUnloadReloadManager::_FullPathImpliedInOperation;
VORListPtrVORDocument VORPdiUnloadReloadManager::_listDocsModifiedOrLocked;
VORRawCollint VORPdiUnloadReloadManager::_listDocStatus;
// The three error lists grow together, one entry in each per failed document. EmptyAll leaves them
// alone, so errors of several runs add up until GetLoggedErrors fetches them.
VORListValVORUnicodeString VORPdiUnloadReloadManager::_listErrorDocs;
VORRawCollint VORPdiUnloadReloadManager::_listErrorReasons;
VORRawCollint VORPdiUnloadReloadManager::_listErrorCase;
int VORPdiUnloadReloadManager::_someFilesMayBeLeaving = 0;
int VORPdiUnloadReloadManager::_IsThereSomeRerouteLeftToDo = 0;
int VORPdiUnloadReloadManager::_useFileEnv = 0;

namespace {

const char kCategory[] = "VORPdiUnloadReloadManager";
const char kEventName[] = "VORPdiUnloadReloadManagerPDI_ChangeOfPointedRevisionMaybeEvt";

// The documents that the two document lists point at stay alive (as unloaded
// documents that report IsNull) while they are listed: the lists outlive the
// unload and are read afterwards.
VORListValVORBaseUnknown_var gKeptDocuments;

} // namespace

void VORPdiUnloadReloadKeep(VORDocument* document) {
  if (document) gKeptDocuments.Append(VORBaseUnknown_var(document));
}

// Every list empty and every flag 0 while the library is loaded and after.
struct VORPdiUnloadReloadManagerLists {
  static void Reset() {
    using M = VORPdiUnloadReloadManager;
    // EmptyAll covers the plan itself; what is meant to outlast a single plan is cleared one by
    // one below.
    M::EmptyAll();
    M::_LISTPROCESS_EDITORS_TO_CLOSE.RemoveAll();
    M::_FullPathImpliedInOperation.RemoveAll();
    M::_listDocsModifiedOrLocked.RemoveAll();
    M::_listDocStatus.RemoveAll();
    M::_listErrorDocs.RemoveAll();
    M::_listErrorReasons.RemoveAll();
    M::_listErrorCase.RemoveAll();
    M::_useFileEnv = 0;
    // Must come last: the handles may go only once neither document list points at the documents
    // any more.
    gKeptDocuments.RemoveAll();
  }
};

namespace {
VORPdiServicesHook hook(55, "unload/reload plan", &VORPdiUnloadReloadManagerLists::Reset,
                        &VORPdiUnloadReloadManagerLists::Reset);
} // namespace

// The plan is static, so destroying any one instance empties it for all of them.
VORPdiUnloadReloadManager::~VORPdiUnloadReloadManager() {
  EmptyAll();
}

// ---- plan -----------------------------------------------------------------------

HRESULT VORPdiUnloadReloadManager::SetDocEnv(int useFileEnvironment) {
  VORPdiPerfoInstance timer(kCategory, "SetDocEnv");
  // Decides how PathOfDocument finds a path: non-zero takes the storage name, 0 the physical path.
  // EmptyAll does not reset it.
  _useFileEnv = useFileEnvironment;
  return S_OK;
}

void VORPdiUnloadReloadManager::StoreAllDocsOfContext(VORListValVORUnicodeString& paths) {
  // Replaces the earlier list rather than adding to it. It also survives EmptyAll and has its own
  // method for clearing.
  _FullPathImpliedInOperation = paths;
}

VORListValVORUnicodeString VORPdiUnloadReloadManager::GiveMeAllDocsForOperation() {
  return _FullPathImpliedInOperation;
}

void VORPdiUnloadReloadManager::EmptyAllDocsStoredForOperation() {
  _FullPathImpliedInOperation.RemoveAll();
}

// Takes the handle before listing the pointer, so that no entry can outlive its document. The
// method only records the document and closes nothing.
void VORPdiUnloadReloadManager::AddDocToClose(VORDocument* document) {
  VORPdiUnloadReloadKeep(document);
  _LISTPROCESS_EDITORS_TO_CLOSE.Append(document);
}

// Drops the plan and both flags, but not the documents to close, the error lists, the bunch
// statuses, the stored context paths or the environment choice. StoreAndUnload calls it first, so
// those survive from one operation to the next.
void VORPdiUnloadReloadManager::EmptyAll() {
  VORPdiPerfoInstance timer(kCategory, "EmptyAll");
  _listFullPath.RemoveAll();
  _listUuid.RemoveAll();
  _listFileMove.RemoveAll();
  _listAccessRight.RemoveAll();
  _LISTPROCESS_ACCESSRIGHT_INDEX.RemoveAll();
  _LISTPROCESS_REROUTE_SOURCE_PATH.RemoveAll();
  _LISTPROCESS_REROUTE_DEST_PATH.RemoveAll();
  _LISTPROCESS_EDITORS_TO_REOPEN.RemoveAll();
  _LISTOFFILEPATH_OVERWRITTEN.RemoveAll();
  _listOfIndex.RemoveAll();
  _LIST_INITIAL_BUNCH_DEST_PATH.RemoveAll();
  _someFilesMayBeLeaving = 0;
  _IsThereSomeRerouteLeftToDo = 0;
  // Documents still listed stay alive; the others may go.
  VORListValVORBaseUnknown_var kept;
  // Filters the handles against the two lists that EmptyAll leaves filled. Dropping all of them
  // would leave those lists with dangling pointers.
  for (const VORBaseUnknown_var& handle : gKeptDocuments) {
    auto* document = dynamic_cast<VORDocument*>(handle.get());
    if (_LISTPROCESS_EDITORS_TO_CLOSE.Locate(document) ||
        _listDocsModifiedOrLocked.Locate(document))
      kept.Append(handle);
  }
  gKeptDocuments = kept;
}

// Gives an empty path for a null document or when the lookup writes nothing, which is why callers
// test for empty before they store it.
VORUnicodeString VORPdiUnloadReloadManager::PathOfDocument(VORDocument* document) {
  VORUnicodeString path;
  if (!document) return path;
  if (_useFileEnv)
    path = document->StorageName();
  else
    VORPdiFullPathServices::GetPhysicalPath(document, path);
  return path;
}

// The position counts from 1 in _listFullPath; a caller walking the re-route lists must pass
// _listOfIndex[k] and not k. Null covers a bad position, an unknown path and a document that is
// not loaded, and the unload loops simply skip it.
VORDocument* VORPdiUnloadReloadManager::GetDocInSessionFromIndex(int position) {
  VORPdiPerfoInstance timer(kCategory, "GetDocInSessionFromIndex");
  if (position < 1 || position > _listFullPath.Size()) return nullptr;
  const VORUnicodeString& path = _listFullPath[position];
  VORIDBItemInt_var item;
  if (FAILED(VORPdiDBItemFromFullPath(path, item, 1)) || !item) return nullptr;
  VORDocument* document = item->GetDocument();
  if (!document) {
    // After a re-route the document answers to its new path.
    int k = _LISTPROCESS_REROUTE_SOURCE_PATH.Locate(path);
    if (k > 0 && k <= _LISTPROCESS_REROUTE_DEST_PATH.Size() &&
        !_LISTPROCESS_REROUTE_DEST_PATH[k].IsEmpty()) {
      VORIDBItemInt_var destination;
      if (SUCCEEDED(VORPdiDBItemFromFullPath(_LISTPROCESS_REROUTE_DEST_PATH[k], destination, 1)) &&
          destination)
        document = destination->GetDocument();
    }
  }
  if (!document || document->IsNull()) return nullptr;
  VORSession* session = VORSession::GetPtrSession();
  // An item may still name a document that is no longer in the session; such a document is not
  // returned.
  if (!session || session->GetListOfDocuments().Locate(document) == 0) return nullptr;
  return document;
}

HRESULT VORPdiUnloadReloadManager::StoreAndUnload(VORListValVORUnicodeString& paths,
                                                  VORListValVORUnicodeString& uuids,
                                                  VORRawCollint& moves, VORRawCollint& accessRights,
                                                  int force,
                                                  VORListValVORUnicodeString* destinations,
                                                  int bunchMode) {
  VORPdiPerfoInstance timer(kCategory, "StoreAndUnload");
  // The old plan goes before the arguments are checked, so even a rejected call has discarded it.
  EmptyAll();
  const int n = paths.Size();
  if (uuids.Size() != n) {
    VORPdiUnloadReloadTrace(
        "VORPdiUnloadReloadManager::StoreAndUnload. ERROR: List of UUID != listFullPath!");
    return E_FAIL;
  }
  if (moves.Size() != n) {
    VORPdiUnloadReloadTrace("VORPdiUnloadReloadManager::StoreAndUnload. ERROR: List of move "
                            "operation != listFullPath!");
    return E_FAIL;
  }
  if (accessRights.Size() != n) {
    VORPdiUnloadReloadTrace("VORPdiUnloadReloadManager::StoreAndUnload. ERROR: List of "
                            "AccessRight operation != listFullPath!");
    return E_FAIL;
  }
  if (n == 0) return S_OK;

  for (int i = 1; i <= n; ++i) {
    // The first entry for a path wins, and a repeat is dropped with its uuid, move and access
    // right so that the four lists stay in step. Paths A, B, A give a plan of A and B with the
    // values of the first A.
    if (_listFullPath.Locate(paths[i])) continue;
    _listFullPath.Append(paths[i]);
    _listUuid.Append(uuids[i]);
    _listFileMove.Append(moves[i]);
    _listAccessRight.Append(accessRights[i]);
  }
  VORPdiUnloadReloadTrace("VORPdiUnloadReloadManager::StoreAndUnload.\nSTEP1:Fill list of doc to "
                          "reroute and list of docs to update RightAccess!");

  for (int j = 1; j <= _listFullPath.Size(); ++j) {
    const VORUnicodeString& path = _listFullPath[j];
    switch (_listFileMove[j]) {
    case MoveNone:
      // Access rights are queued only for files that stay where they are.
      if (_listAccessRight[j] != AccessNone) _LISTPROCESS_ACCESSRIGHT_INDEX.Append(j);
      break;
    case MoveReplaced:
      // These three appends belong together: they give source path, overwritten path and index the
      // same position k. The overwritten path stays as passed in, while the source path may be
      // replaced later by the document's own.
      _LISTPROCESS_REROUTE_SOURCE_PATH.Append(path);
      _LISTOFFILEPATH_OVERWRITTEN.Append(path);
      _listOfIndex.Append(j);
      break;
    // Both moves delete the item and raise the flag. MoveLeavingClosed also looks up the document
    // by path and uuid and lists it for closing; a file without a loaded document needs nothing
    // more.
    case MoveLeaving:
    case MoveLeavingClosed: {
      _someFilesMayBeLeaving = 1;
      VORPdiItemManager::DeleteItem(path);
      if (_listFileMove[j] != MoveLeavingClosed) break;
      VORIDBItemInt_var item;
      VORDocument* document = nullptr;
      if (SUCCEEDED(VORPdiGetDBItemFromNameAndUUID(path, _listUuid[j], item)) && item)
        document = item->GetDocument();
      if (!document) break;
      AddDocToClose(document);
      if (VORGetEnv("QTR_DOC_CHECK") && VORGetEnv("WBX_QTR_IN")) {
        VORListValVORUnicodeString discarded;
        GLobalLoadOnUnloadDocKO(document, discarded);
      }
      break;
    }
    default:
      // An unknown move value stops the call at once, with the entries handled so far left in the
      // plan.
      return E_FAIL;
    }
  }

  if (_LISTPROCESS_REROUTE_SOURCE_PATH.Size() != _listOfIndex.Size()) {
    VORPdiUnloadReloadTrace("VORPdiUnloadReloadManager::StoreAndUnload. ERROR: List of Docs to "
                            "reroute and list of docs to unload are not equal!");
    return E_FAIL;
  }
  // Destinations are counted against the replaced files, not against all paths: with moves
  // MoveReplaced, MoveNone, MoveReplaced exactly two are expected. Without any, each file keeps
  // its own path as destination. This is settled before the unload, which reads the destinations.
  if (!destinations || destinations->Size() == 0) {
    _LISTPROCESS_REROUTE_DEST_PATH = _LISTPROCESS_REROUTE_SOURCE_PATH;
  } else if (destinations->Size() == _LISTPROCESS_REROUTE_SOURCE_PATH.Size()) {
    _LISTPROCESS_REROUTE_DEST_PATH = *destinations;
  } else {
    VORPdiUnloadReloadTrace("VORPdiUnloadReloadManager::StoreAndUnload. ERROR: List of Source Docs "
                            "to reroute and list of Destination docs to reroute are not equal!");
    return E_FAIL;
  }

  // This call and the one with 1 below enclose the unload. A return added between them would skip
  // the second call.
  VORAfrRepCreation(0);
  HRESULT result = S_OK;
  // Mode 0 unloads the documents one by one and keeps going after a failure. Any other mode treats
  // them as one bunch that goes together or is refused; force has no effect there.
  if (bunchMode == 0) {
    VORListValVORUnicodeString names;
    result = UnloadIndividualDoc(names, force);
    if (VORPdiUseUI() != 0 && names.Size() > 0)
      VORPdiShowCriticalMessage(names, "CriticalErrorUnloadReroute");
  } else if (_listOfIndex.Size() > 0) {
    result = CheckUnloadableStatusAndUnload();
  }
  VORAfrRepCreation(1);

  // Depends on the plan and not on the result, so the flag is also set after a failed unload.
  if (_LISTPROCESS_REROUTE_SOURCE_PATH.Size() > 0 || _LISTPROCESS_ACCESSRIGHT_INDEX.Size() > 0 ||
      _someFilesMayBeLeaving)
    _IsThereSomeRerouteLeftToDo = 1;
  return result;
}

// ---- unloading the replaced documents -----------------------------------------------

HRESULT VORPdiUnloadReloadManager::UnloadIndividualDoc(VORListValVORUnicodeString& names,
                                                       int force) {
  // Tries each replaced document even after a failure; one failure is enough to make the overall
  // result E_FAIL.
  HRESULT result = S_OK;
  for (int k = 1; k <= _listOfIndex.Size(); ++k) {
    VORDocument* document = GetDocInSessionFromIndex(_listOfIndex[k]);
    if (!document) continue;
    // The document is still needed after VORPdiUnload returns, to reload it if the unload failed.
    VORBaseUnknown_var keep(document);
    VORUnicodeString path = PathOfDocument(document);
    // Has to be read before the unload, while the document can still give its path.
    if (!path.IsEmpty()) _LISTPROCESS_REROUTE_SOURCE_PATH[k] = path;
    int status = 1;
    int editorClosed = 0;
    HRESULT hr = VORPdiUnload(document, status, editorClosed, force);
    if (FAILED(hr)) result = E_FAIL;
    // The editor is to be reopened on the destination path, where the file will be afterwards.
    // This is recorded even when the unload then failed, because the window is already closed.
    if (editorClosed) _LISTPROCESS_EDITORS_TO_REOPEN.Append(_LISTPROCESS_REROUTE_DEST_PATH[k]);
    // Status 0 is a normal unload and 5 a forced one. A refused document comes back with E_FAIL
    // and 1 and falls through to the reload and the error log. A logged reason of 0 or 5 means
    // that the check did not stop the unload but the host unload failed.
    if (SUCCEEDED(hr) && (status == 0 || status == 5)) continue;
    if (FAILED(GLobalLoadOnUnloadDocKO(document, names)))
      VORPdiUnloadReloadTrace("VORPdiUnloadReloadManager::StoreAndUnload. ERROR: "
                              "GLobalLoadOnUnloadDocKO Failed!");
    _listErrorDocs.Append(path);
    _listErrorReasons.Append(status);
    _listErrorCase.Append(CaseReplaced);
  }
  return result;
}

// Bunch mode: gathers the loaded documents, asks whether they can go together, and either unloads
// them all or reports and logs why not. The statuses of the last run are dropped first.
HRESULT VORPdiUnloadReloadManager::CheckUnloadableStatusAndUnload() {
  _listDocsModifiedOrLocked.RemoveAll();
  _listDocStatus.RemoveAll();
  VORListPtrVORDocument bunch;
  for (int k = 1; k <= _listOfIndex.Size(); ++k) {
    VORDocument* document = GetDocInSessionFromIndex(_listOfIndex[k]);
    if (!document) continue;
    bunch.Append(document);
    // Appended together with the document so that both lists share positions. If the first of two
    // replaced files is not loaded, the bunch holds one document and entry 1 here is the second
    // destination.
    _LIST_INITIAL_BUNCH_DEST_PATH.Append(_LISTPROCESS_REROUTE_DEST_PATH[k]);
    VORUnicodeString path = PathOfDocument(document);
    if (!path.IsEmpty()) _LISTPROCESS_REROUTE_SOURCE_PATH[k] = path;
  }
  // None of the replaced files has a loaded document: nothing to unload, as
  // in one-by-one mode.
  if (bunch.Size() == 0) return S_OK;

  // The start value matters: if the test fails, unloadable stays 0 and the bunch counts as
  // refused.
  unsigned char unloadable = 0;
  VORPdiUnloadDocuments::IsBunchUnloadable(bunch, unloadable, _listDocStatus,
                                           _listDocsModifiedOrLocked);
  // The test hands back plain pointers, which stay listed after this call until GetError fetches
  // them, so handles are taken right away.
  for (VORDocument* document : _listDocsModifiedOrLocked)
    VORPdiUnloadReloadKeep(document);
  if (unloadable) return UnloadDocuments(bunch);

  if (VORPdiUseUI() != 0 && _listDocStatus.Size() > 0) {
    VORListValVORUnicodeString lines;
    VORPdiUnloadDocuments::ConstructErrorMsgForAllDocs(_listDocStatus, _listDocsModifiedOrLocked,
                                                       lines);
    if (lines.Size() > 0) {
      VORListValVORUnicodeString names;
      for (VORDocument* document : bunch) {
        VORUnicodeString name;
        VORIDBItemInPDM_var pdm(document);
        if (!pdm || FAILED(pdm->GetPDMName(name)) || name.IsEmpty())
          name = VORGetFileName(document->displayName());
        names.Append(name);
      }
      VORString prefix = "CriticalErrorBunchUnload";
      VORPdiUnloadDocuments::DisplayCriticalMessage(names, lines, prefix);
    }
  }
  // The listed documents can include ones outside the bunch that hold it back. The log is about
  // replaced files, so only bunch members are entered.
  for (VORDocument* document : _listDocsModifiedOrLocked) {
    if (!bunch.Locate(document)) continue;
    VORUnicodeString path = PathOfDocument(document);
    if (path.IsEmpty()) continue;
    _listErrorDocs.Append(path);
    // Every entry gets 1, the value VORPdiUnload gives for a document that cannot go. The detailed
    // bits are left to GetError.
    _listErrorReasons.Append(1);
    _listErrorCase.Append(CaseReplaced);
  }
  return E_FAIL;
}

HRESULT VORPdiUnloadReloadManager::UnloadDocuments(VORListPtrVORDocument& bunch) {
  // The documents are read again after the unload, when a failure makes a reload necessary.
  VORListValVORBaseUnknown_var keep;
  for (VORDocument* document : bunch)
    keep.Append(VORBaseUnknown_var(document));
  VORRawCollint flags;
  HRESULT result = VORPdiUnloadDocuments::UnloadDocuments(bunch, flags);
  // The flags are matched to documents by position, so a list of another length cannot be used.
  if (flags.Size() != bunch.Size()) return E_FAIL;
  if (FAILED(result)) {
    VORListValVORUnicodeString names;
    for (VORDocument* document : bunch) {
      if (!document) continue;
      HRESULT hr = GLobalLoadOnUnloadDocKO(document, names);
      if (FAILED(hr) || names.Size() > 0) {
        VORPdiUnloadReloadTrace("VORPdiUnloadReloadManager::StoreAndUnload. ERROR: "
                                "GLobalLoadOnUnloadDocKO Failed!");
        if (VORPdiUseUI() != 0) VORPdiShowCriticalMessage(names, "CriticalErrorUnloadReroute");
      }
    }
  }
  // Runs after a failed unload as well, since the editors were closed before the host was asked. A
  // flag of 1 at position i queues the destination of bunch member i.
  for (int i = 1; i <= flags.Size(); ++i)
    if (flags[i] == 1 && i <= _LIST_INITIAL_BUNCH_DEST_PATH.Size())
      _LISTPROCESS_EDITORS_TO_REOPEN.Append(_LIST_INITIAL_BUNCH_DEST_PATH[i]);
  return result;
}

// Opens the document again from its storage name after an unload went wrong, and adds its display
// name to names for the message. The result is that of the opening alone; a name that cannot be
// found is traced but does not change it.
HRESULT VORPdiUnloadReloadManager::GLobalLoadOnUnloadDocKO(VORDocument* document,
                                                           VORListValVORUnicodeString& names) {
  if (!document) return E_FAIL;
  // The load mode is a global setting. It is put back directly after the opening, before any of
  // the returns below.
  int mode = VORStorageManager::GetLoadMode();
  VORStorageManager::SetLoadMode(1);
  VORDocument* opened = nullptr;
  HRESULT result = VORDocumentServices::OpenDocument(document->StorageName(), opened,
                                                     document->DocReadOnly() ? 1 : 0);
  VORStorageManager::SetLoadMode(mode);

  VORIDocId* identifier = document->GetDocId();
  if (!identifier) {
    VORPdiUnloadReloadTrace("VORPdiUnloadReloadManager::GLobalLoadOnUnloadDocKO. ERROR: Failed to "
                            "retrieve VORIDocID!");
    return result;
  }
  VORIDocEnvironment* environment = identifier->GetDocEnvironment();
  if (!environment) {
    VORPdiUnloadReloadTrace("VORPdiUnloadReloadManager::GLobalLoadOnUnloadDocKO. ERROR: Failed to "
                            "retrieve DocEnv!");
    return result;
  }
  VORUnicodeString name;
  if (FAILED(environment->GetDisplayName(identifier, name))) {
    VORPdiUnloadReloadTrace("VORPdiUnloadReloadManager::GLobalLoadOnUnloadDocKO. ERROR: Failed to "
                            "retrieve DisplayName from DocID!");
    return result;
  }
  // Reached whether or not the opening worked, so names lists the documents tried and not just
  // those reloaded.
  names.Append(name);
  return result;
}

// ---- errors ---------------------------------------------------------------------

HRESULT VORPdiUnloadReloadManager::GetError(VORListPtrVORDocument& documents,
                                            VORRawCollint& statuses) {
  // Hands the bunch statuses over and forgets them, so a second call gives empty lists. The
  // handles stay until the next EmptyAll, so a caller that needs the documents for longer must
  // hold them itself.
  if (_listDocsModifiedOrLocked.Size() != _listDocStatus.Size()) return E_FAIL;
  documents = _listDocsModifiedOrLocked;
  statuses = _listDocStatus;
  _listDocsModifiedOrLocked.RemoveAll();
  _listDocStatus.RemoveAll();
  return S_OK;
}

HRESULT VORPdiUnloadReloadManager::GetLoggedErrors(VORListValVORUnicodeString& paths,
                                                   VORRawCollint& reasons, VORRawCollint& cases) {
  VORPdiPerfoInstance timer(kCategory, "GetLoggedErrors");
  // Cleared first, so that a mismatch returns E_FAIL with empty lists instead of the caller's old
  // content.
  paths.RemoveAll();
  reasons.RemoveAll();
  cases.RemoveAll();
  if (_listErrorDocs.Size() != _listErrorReasons.Size() ||
      _listErrorDocs.Size() != _listErrorCase.Size())
    return E_FAIL;
  paths = _listErrorDocs;
  reasons = _listErrorReasons;
  cases = _listErrorCase;
  // Each error is handed out once; the next call starts from an empty log.
  _listErrorDocs.RemoveAll();
  _listErrorReasons.RemoveAll();
  _listErrorCase.RemoveAll();
  return S_OK;
}

// ---- the pointed-revision event --------------------------------------------------------

const char* VORPdiUnloadReloadManager::PDI_ChangeOfPointedRevisionMaybe() {
  // Asking for the name also registers its class, so whoever subscribes or dispatches through this
  // method finds it known. Repeated calls are cheap, as a registered name returns at once.
  VORPdiRegisterEventClass(kEventName);
  return kEventName;
}

HRESULT
VORPdiUnloadReloadManager::EventDispatchOnChangeOfPointedRevisionMaybe(VORDocument* document) {
  if (!document || document->IsNull() || FAILED(VORPdiIsDocValidForTrellan(document)))
    return E_FAIL;
  // The handle keeps the notification alive until the dispatch has returned.
  VORVar<VORPdiEventNotification> notification(new VORPdiEventNotification);
  notification->StoreDocument(document);
  return VORPdiDispatchDocumentEvent(document, PDI_ChangeOfPointedRevisionMaybe(),
                                     notification.get());
}
