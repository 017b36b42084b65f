// After the files of a PDM operation changed: the session is brought in line
// with the disk.
#include "VORPdiUnloadReloadManager.h"

#include "VORAfrRepCreation.h"
#include "VORDocEnvManager.h"
#include "VORDocument.h"
#include "VORFrmEditor.h"
#include "VORIFenwickDocEnv.h"
#include "VORISessionLinksMgt.h"
#include "VORMsgCatalog.h"
#include "VORPdiEditorServices.h"
#include "VORPdiEngineOperations.h"
#include "VORPdiEnvVariableServices.h"
#include "VORPdiFullPathServices.h"
#include "VORPdiIsDocValidForTrellan.h"
#include "VORPdiLoadServices.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiUnload.h"
#include "VORPointedSymbols.h"
#include "VORReporter.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "session/VORPdiUnloadReloadHelpers.h"

#include <memory>
#include <unordered_set>

namespace {

const char kCategory[] = "VORPdiUnloadReloadManager";

bool IsValidForPdm(VORDocument* document) {
  return SUCCEEDED(VORPdiIsDocValidForTrellan(document));
}

// Locate answers a 1-based position and 0 when nothing matches, so an empty path and a path
// already listed are both dropped, and the first insertion keeps its place.
void AppendOnce(VORListValVORUnicodeString& list, const VORUnicodeString& path) {
  if (!path.IsEmpty() && list.Locate(path) == 0) list.Append(path);
}

// The three errors that re-routing itself reports and that are not a reason
// to fail.
const VORListValVORUnicodeString& KnownRerouteErrors() {
  // The list is static so that the returned reference outlives the call. It is emptied and
  // refilled on each call, which keeps it at three texts, but it also means that a reference kept
  // from an earlier call sees its elements replaced.
  static VORListValVORUnicodeString texts;
  texts.RemoveAll();
  texts.Append(VORMsgCatalog::BuildMessage("MechModError", "MfErrReplaceLinkOnContextualImport",
                                           nullptr, 0, VORUnicodeString()));
  texts.Append(VORMsgCatalog::BuildMessage("MechModError", "MfErrReplaceLinkOnDifferentDocument",
                                           nullptr, 0, VORUnicodeString()));
  texts.Append(VORMsgCatalog::BuildMessage("VORCkeParmExternalLink", "WhySetDocumentNotAllowed",
                                           nullptr, 0, VORUnicodeString()));
  return texts;
}

// The errors of type 1 or 2 of the session's reporter, in order, each with
// whether its text is one of the known re-route errors. False without
// session or reporter.
struct ScannedError {
  bool known;
};
bool ScanReporter(std::vector<ScannedError>& errors, VORIReporter_var& reporter) {
  // Cleared before the first early return, so a caller that gets false holds an empty list and not
  // the errors of an earlier scan.
  errors.clear();
  VORSession* session = VORSession::GetPtrSession();
  if (!session) return false;
  reporter = VORIReporter_var(session);
  if (!reporter) return false;
  VORListValVORBaseUnknown_var infos;
  reporter->GetInfoList(infos);
  const VORListValVORUnicodeString& known = KnownRerouteErrors();
  for (const VORBaseUnknown_var& handle : infos) {
    VORIReporterInfo_var info(handle.get());
    VORError* error = info ? info->GetError() : nullptr;
    // Entries that do not answer the info interface, or that carry no error, are passed over.
    // Positions in errors therefore do not match positions in the reporter's own list.
    if (!error) continue;
    int type = error->GetInformationOnErrorType();
    if (type != VORError::Error && type != VORError::Critical) continue;
    VORUnicodeString text = error->GetNLSMessage();
    bool isKnown = false;
    for (const VORUnicodeString& candidate : known)
      if (text.Compare(candidate) != 0) isKnown = true;
    errors.push_back({isKnown});
  }
  return true;
}

// Answers 0 without session or reporter, the same as for a reporter without unknown errors.
// ReroutingReopen takes this count before it re-routes, as the state to compare with afterwards.
int CountUnknownErrors() {
  std::vector<ScannedError> errors;
  VORIReporter_var reporter;
  if (!ScanReporter(errors, reporter)) return 0;
  int count = 0;
  for (const ScannedError& error : errors)
    if (!error.known) ++count;
  return count;
}

// The session's documents that count as dirty for the re-route.
VORListPtrVORDocument DirtyDocuments() {
  VORListPtrVORDocument dirty;
  VORSession* session = VORSession::GetPtrSession();
  if (!session) return dirty;
  // The null and IsNull tests come first, so that the dirty and PDM tests are asked only of
  // documents that are still loaded.
  for (VORDocument* document : session->GetListOfDocuments())
    if (document && !document->IsNull() && VORPdiIsDirtyForReroute(document) &&
        IsValidForPdm(document))
      dirty.Append(document);
  return dirty;
}

// The display name of a document through its identifier, or empty (the trace
// names the missing piece).
VORUnicodeString DisplayNameThroughIdentifier(VORDocument* document) {
  VORIDocId* identifier = document->GetDocId();
  if (!identifier) {
    VORPdiUnloadReloadTrace("VORPdiUnloadReloadManager::CheckFilePresenceOndisc. ERROR: Failed to "
                            "retrieve VORIDocID!");
    return {};
  }
  VORIDocEnvironment* environment = identifier->GetDocEnvironment();
  if (!environment) {
    VORPdiUnloadReloadTrace("VORPdiUnloadReloadManager::CheckFilePresenceOndisc. ERROR: Failed to "
                            "retrieve DocEnv!");
    return {};
  }
  VORUnicodeString name;
  if (FAILED(environment->GetDisplayName(identifier, name))) {
    VORPdiUnloadReloadTrace("VORPdiUnloadReloadManager::CheckFilePresenceOndisc. ERROR: Failed to "
                            "retrieve DisplayName from DocID!");
    return {};
  }
  return name;
}

VORUnicodeString ExtensionOf(const VORUnicodeString& path) {
  return VORGetFileExtension(path);
}

} // namespace

// Runs the whole plan once. Of all the steps only the re-route's result reaches the caller;
// documents that refused to unload are found in the _listError lists, and paths comes back with
// the files that staying documents need added to it.
HRESULT VORPdiUnloadReloadManager::RerouteAndAccess(VORListValVORUnicodeString& paths,
                                                    int transactionsFlag) {
  VORPdiPerfoInstance timer(kCategory, "RerouteAndAccess");
  if (_IsThereSomeRerouteLeftToDo == 0) return S_OK;
  // Cleared before the steps run, so a call made from inside them, or a second call after a
  // failure, returns at once until the flag is set again.
  _IsThereSomeRerouteLeftToDo = 0;
  CloseEditors();
  // Has to come before ChangeAccessRights, because it fills the positions that step reads, and
  // before ReroutingReopen, because a source is re-routed only once its document has left the
  // session.
  CheckFilePresenceOnDisc(paths);
  ResetLWMode();
  ChangeAccessRights();
  if (transactionsFlag) LockAllTransactions();
  // The 0 here and the 1 after the re-route form a pair. Keep early returns out from between them,
  // or the setting stays at 0 for the rest of the session; the transaction lock around them
  // follows the same rule.
  VORAfrRepCreation(0);
  HRESULT result = ReroutingReopen(transactionsFlag);
  VORAfrRepCreation(1);
  if (transactionsFlag) UnLockAllTransactions();
  // Last, because the steps above still read the process lists and the plan by position.
  EmptyAll();
  return result;
}

HRESULT VORPdiUnloadReloadManager::CloseEditors() {
  // Works on a copy with the member already emptied, so that a close that leads back into the
  // manager cannot change the list being walked.
  VORListPtrVORDocument documents = _LISTPROCESS_EDITORS_TO_CLOSE;
  _LISTPROCESS_EDITORS_TO_CLOSE.RemoveAll();
  for (VORDocument* document : documents) {
    VORFrmEditor* editor = nullptr;
    VORPdiDocEditor(document, editor);
    if (editor) VORPdiCloseEditor(editor);
  }
  return S_OK;
}

// Decides by elimination. leavingNames starts with the storage name of every candidate, the two
// splits take out what stays, and what is left is unloaded if the operation names it. The answer
// is S_OK even when an unload is refused.
HRESULT VORPdiUnloadReloadManager::CheckFilePresenceOnDisc(VORListValVORUnicodeString& paths) {
  VORPdiPerfoInstance timer(kCategory, "CheckFilePresenceOnDisc");
  if (!_someFilesMayBeLeaving) return S_OK;
  VORSession* session = VORSession::GetPtrSession();
  if (!session) return S_OK;

  // Candidates, held until the end.
  VORListPtrVORDocument candidates;
  // One handle for each candidate, so the plain pointers in the lists can still be asked IsNull
  // after an unload further down has emptied a document.
  VORListValVORBaseUnknown_var held;
  VORListValVORUnicodeString allNames, leavingNames;
  for (VORDocument* document : session->GetListOfDocuments()) {
    if (!document || document->IsNull() || candidates.Locate(document) || !IsValidForPdm(document))
      continue;
    candidates.Append(document);
    held.Append(VORBaseUnknown_var(document));
    // allNames stays parallel to candidates: allNames[i] names candidates[i], and the later steps
    // go from a name to its document that way. Only leavingNames shrinks, so nothing may be
    // removed from the other two.
    allNames.Append(document->StorageName());
    leavingNames.Append(document->StorageName());
  }

  // First split: what is on disk, never saved, or read-only and modified stays.
  VORListPtrVORDocument staying;
  for (int i = candidates.Size(); i >= 1; --i) {
    VORDocument* document = candidates[i];
    VORUnicodeString physical;
    bool hasPath = SUCCEEDED(VORPdiFullPathServices::GetPhysicalPath(document, physical));
    // A document that was never saved has no file to miss. A saved one whose physical path cannot
    // be found does not stay by this test, since there is no file to look for; only a staying
    // document that points at it can still rescue it.
    bool stays = !document->IsSaved() || (hasPath && SUCCEEDED(VORFileStat(physical)));
    // The file is gone but memory holds a modification that an unload would drop. The document is
    // kept and its path is handed back to the caller.
    if (!stays && document->DocReadOnly() && document->GetDirtyStatus() == VOROmbDocModified &&
        hasPath) {
      stays = true;
      AppendOnce(paths, physical);
    }
    if (!stays) continue;
    staying.Append(document);
    leavingNames.RemoveValue(document->StorageName());
  }

  // Second split: what staying documents point at is rescued. Their links
  // come through their pointed symbols; the files their products place are
  // needed as much (a product whose instance file is gone cannot be opened),
  // so those rescue a leaving document too, and a placed file that is no
  // longer on disk is a path to restore.
  for (int s = 1; s <= staying.Size(); ++s) {
    // The list grows while it is walked, which is why the loop uses an index and asks for the size
    // each time. Rescue is thereby transitive: if A stays and points at B, and B points at C, then
    // B is appended, visited in its turn, and rescues C.
    VORDocument* document = staying[s];
    VORIPointedSymbols_var symbols(document);
    VORListValVORUnicodeString names;
    if (symbols) symbols->GetPointedFileNames(names);
    // Marks where the links end and the placed files begin. With 2 linked names and 3 placed ones,
    // of which one repeats a link, names holds 4 entries: 1 and 2 count as links, 3 and 4 as
    // placed only.
    int linked = names.Size();
    std::unordered_set<VORUnicodeString> listed(names.begin(), names.end());
    for (const VORUnicodeString& placed : document->PointedFileNames())
      if (listed.insert(placed).second) names.Append(placed);
    for (int n = 1; n <= names.Size(); ++n) {
      const VORUnicodeString& name = names[n];
      VORUnicodeString real;
      if (FAILED(VORGetRealPath(name, real)) || real.IsEmpty()) continue;
      int candidate = allNames.Locate(real);
      if (candidate == 0) {
        // The target is not among the session's candidates. A link asks for its path in any case,
        // a placed file only when it is missing from the disk; either way the path must also be
        // valid for the PDM.
        bool needed = n <= linked || FAILED(VORFileStat(real));
        if (needed && SUCCEEDED(VORPdiIsDocValidForTrellan(real))) AppendOnce(paths, real);
        continue;
      }
      if (leavingNames.Locate(real) == 0) continue; // already staying
      // A part does not keep a product alive.
      if (document->GetType() == "VORPart" && ExtensionOf(real).EqualsNoCase("VORProduct"))
        continue;
      // Taking the name out spares the document from the unload below and lets the test above skip
      // it when another document points at it, so cycles of links do not make the walk run on.
      leavingNames.RemoveValue(real);
      staying.Append(candidates[candidate]);
      AppendOnce(paths, real);
    }
  }

  // Access rights of staying documents that the plan names.
  for (VORDocument* document : staying) {
    VORUnicodeString physical;
    if (FAILED(VORPdiFullPathServices::GetPhysicalPath(document, physical))) continue;
    // The plan's lists are parallel and 1-based, so the position of the path also finds its access
    // right. The position is stored rather than the document, and ChangeAccessRights looks the
    // document up again.
    int position = _listFullPath.Locate(physical);
    if (position > 0 && _listAccessRight[position] != AccessNone)
      _LISTPROCESS_ACCESSRIGHT_INDEX.Append(position);
  }

  // The leaving documents of the operation are unloaded.
  VORListPtrVORDocument refused;
  for (int i = 1; i <= candidates.Size(); ++i) {
    VORDocument* document = candidates[i];
    // An earlier turn of this loop may have unloaded this document along with another one, hence
    // the IsNull test at this point.
    if (leavingNames.Locate(allNames[i]) == 0 || document->IsNull()) continue;
    VORIDBItemInt_var item(document);
    VORUnicodeString path = item ? item->GetRealFullName() : VORUnicodeString();
    // Being absent from the disk is not enough: a document is unloaded only if its path is in the
    // implied paths or in the plan. One without a real path is left alone.
    bool inOperation =
        !path.IsEmpty() &&
        ((_FullPathImpliedInOperation.Size() > 0 &&
          VORPdiFullPathServices::LocateInCollection(_FullPathImpliedInOperation, path) > 0) ||
         VORPdiFullPathServices::LocateInCollection(_listFullPath, path) > 0);
    if (!inOperation) continue;
    int status = 0;
    int editorClosed = 0;
    // The unload reports in two ways and both must agree: a successful result with a status other
    // than 0 or 5 still counts as a refusal, and that status becomes the recorded reason.
    HRESULT hr = VORPdiUnload(document, status, editorClosed, 0);
    if (SUCCEEDED(hr) && (status == 0 || status == 5)) continue;
    VORUnicodeString physical;
    if (FAILED(VORPdiFullPathServices::GetPhysicalPath(document, physical))) continue;
    // The three error lists are appended together to stay parallel. A document without a physical
    // path has left the loop before this, so it is neither recorded nor shown.
    _listErrorDocs.Append(physical);
    _listErrorReasons.Append(status);
    _listErrorCase.Append(CaseLeavingDisk);
    refused.Append(document);
  }

  // Documents that have since gone, or that give no display name, are left out, and no window
  // opens when no name remains.
  if (VORPdiUseUI() != 0 && refused.Size() > 0) {
    VORListValVORUnicodeString names;
    for (VORDocument* document : refused) {
      if (document->IsNull()) continue;
      VORUnicodeString name = DisplayNameThroughIdentifier(document);
      if (!name.IsEmpty()) names.Append(name);
    }
    if (names.Size() > 0) VORPdiShowCriticalMessage(names, "CriticalErrorUnload");
  }
  return S_OK;
}

HRESULT VORPdiUnloadReloadManager::ResetLWMode() {
  if (_LISTOFFILEPATH_OVERWRITTEN.Size() == 0) return S_OK;
  VORIDocEnvironment_var environment = VORDocEnvManager::GetEnvironment("Fenwick");
  VORIFenwickDocEnv_var fenwick(environment.get());
  if (!environment || !fenwick) return S_OK;
  // A path that cannot be turned into an identifier is skipped without ending the loop, so the
  // other overwritten files still get their mode reset.
  for (const VORUnicodeString& path : _LISTOFFILEPATH_OVERWRITTEN) {
    VORUnicodeString directory, fileName;
    VORSplitPath(path, directory, fileName);
    VORUnicodeString type = ExtensionOf(path);
    VORIDocId* identifier = nullptr;
    if (FAILED(environment->CreateDocId(path, type, identifier)) || !identifier) continue;
    VORIDocId_var held = VORIDocId_var::Adopt(identifier);
    VORBaseUnknown* object = nullptr;
    HRESULT hr = fenwick->GetDocDescriptor(identifier, object);
    VORBaseUnknown_var descriptor = VORBaseUnknown_var::Adopt(object);
    VORIFenwickDocDesc_var answers(descriptor.get());
    // The mode is reset in two cases: the descriptor answers the Fenwick interface, or there is no
    // usable descriptor and the file is not on disk either. A file on disk without a descriptor
    // keeps its mode. The mode is set by file name, without the directory.
    if (answers || ((FAILED(hr) || !descriptor) && FAILED(VORFileStat(path))))
      fenwick->SetLWMode(fileName, 0);
  }
  return S_OK;
}

HRESULT VORPdiUnloadReloadManager::ChangeAccessRights() {
  VORPdiPerfoInstance timer(kCategory, "ChangeAccessRights");
  for (int position : _LISTPROCESS_ACCESSRIGHT_INDEX) {
    // The positions were collected before the unloads, so the document is looked up again and may
    // be gone by now.
    VORDocument* document = GetDocInSessionFromIndex(position);
    if (!document) continue;
    int right = _listAccessRight[position];
    if (right == AccessReadOnly) {
      document->SetReadOnly(1);
    } else if (right == AccessWritable) {
      document->SetReadOnly(0);
      // Only the change to writable is announced to the documents that point at this one; the
      // change to read-only is not.
      for (VORDocument* pointing : document->IsPointedBy(1))
        if (pointing) EventDispatchOnChangeOfPointedRevisionMaybe(pointing);
    }
  }
  return S_OK;
}

void VORPdiUnloadReloadManager::LockAllTransactions() {
  // The caller owns the returned list but not the editors in it, so the holder deletes the list
  // alone on every way out.
  std::unique_ptr<VORList<VORFrmEditor*>> editors(VORFrmContext::GetActiveEditorList());
  if (!editors) return;
  for (VORFrmEditor* editor : *editors)
    if (VORDiaNoEngine* undo = editor ? editor->GetNoEngine() : nullptr) undo->LockTransactions(0);
}

void VORPdiUnloadReloadManager::UnLockAllTransactions() {
  std::unique_ptr<VORList<VORFrmEditor*>> editors(VORFrmContext::GetActiveEditorList());
  if (!editors) return;
  for (VORFrmEditor* editor : *editors)
    if (VORDiaNoEngine* undo = editor ? editor->GetNoEngine() : nullptr) undo->UnlockTransactions();
}

// The flag says whether there is an unknown error, not how many, since the scan stops at the first
// one. E_FAIL means there was nothing to scan, which is different from a flag of 0.
HRESULT VORPdiUnloadReloadManager::IntrospectLogError(int& flag) {
  flag = 0;
  std::vector<ScannedError> errors;
  VORIReporter_var reporter;
  if (!ScanReporter(errors, reporter)) return E_FAIL;
  bool knownMet = false;
  for (const ScannedError& error : errors) {
    if (!error.known) {
      flag = 1;
      break;
    }
    knownMet = true;
  }
  if (knownMet) VORPdiResetSessionReporter();
  return S_OK;
}

HRESULT VORPdiUnloadReloadManager::ReroutingReopen(int transactionsFlag) {
  VORPdiPerfoInstance timer(kCategory, "ReroutingReopen");
  // Entry i of the sources goes to entry i of the destinations. Lists of different length cannot
  // be paired, so the step fails before it touches the session.
  if (_LISTPROCESS_REROUTE_SOURCE_PATH.Size() != _LISTPROCESS_REROUTE_DEST_PATH.Size())
    return E_FAIL;
  if (_LISTPROCESS_REROUTE_SOURCE_PATH.Size() == 0) return S_OK;
  VORSession* session = VORSession::GetPtrSession();
  VORISessionLinksMgt_var links(session);
  VORIDocEnvironment_var environment =
      VORDocEnvManager::GetEnvironment(_useFileEnv ? "File" : "Fenwick");
  if (!session || !links || !environment) return E_FAIL;

  // Taken before the first re-route. Afterwards only documents missing from this list have their
  // dirty state reset, so changes the user had already made stay marked.
  VORListPtrVORDocument dirtyBefore = DirtyDocuments();
  int unknownBefore = CountUnknownErrors();

  VORListValVORUnicodeString failures;
  for (int i = 1; i <= _LISTPROCESS_REROUTE_SOURCE_PATH.Size(); ++i) {
    const VORUnicodeString& source = _LISTPROCESS_REROUTE_SOURCE_PATH[i];
    const VORUnicodeString& destination = _LISTPROCESS_REROUTE_DEST_PATH[i];
    VORIDocId* sourceId = nullptr;
    VORIDocId* destinationId = nullptr;
    environment->CreateDocId(source, ExtensionOf(source), sourceId);
    environment->CreateDocId(destination, ExtensionOf(destination), destinationId);
    // Both identifiers are given to their holders before the null test, so when only one could be
    // created it is not left without an owner.
    VORIDocId_var heldSource = VORIDocId_var::Adopt(sourceId);
    VORIDocId_var heldDestination = VORIDocId_var::Adopt(destinationId);
    if (!sourceId || !destinationId) continue;
    int position = VORPdiFullPathServices::LocateInCollection(_listFullPath, source);
    // Only a source that the plan names and whose document is no longer in the session is
    // re-routed. If the document is still loaded, for instance because its unload was refused, its
    // links stay as they are.
    if (position == 0 || GetDocInSessionFromIndex(position)) continue;
    // A failure does not stop the loop. The destination's display name is collected for the
    // message after it.
    if (FAILED(links->Reroute(sourceId, destinationId))) {
      VORUnicodeString name;
      environment->GetDisplayName(destinationId, name);
      failures.Append(name);
      VORPdiUnloadReloadTrace("VORPdiUnloadReloadManager::Reroute KO.");
    }
  }

  HRESULT result = S_OK;
  int unknownFlag = 0;
  if (SUCCEEDED(IntrospectLogError(unknownFlag)) && unknownFlag > unknownBefore) result = E_FAIL;
  // Failed re-routes turn the result into E_FAIL here only when the user interface and the
  // re-route panel are both on; otherwise they are only traced.
  if (VORPdiUseUI() != 0 && VORPdiEnvVariableServices::IsReroutePanelActivated() != 0 &&
      failures.Size() > 0) {
    VORPdiShowCriticalMessage(failures, "CriticalErrorUnloadReroute");
    result = E_FAIL;
  }

  // The re-routing alone leaves no document modified.
  for (VORDocument* document : DirtyDocuments())
    if (dirtyBefore.Locate(document) == 0 && transactionsFlag) document->ResetDirty();

  environment = nullptr;
  // Editors are reopened after the dirty states were reset, so a document that becomes dirty by
  // being opened keeps that state.
  for (const VORUnicodeString& path : _LISTPROCESS_EDITORS_TO_REOPEN) {
    OpenEditor(path);
    VORAfrForceRepCreation();
  }
  // Asked for again at this point, because reopening editors may have loaded documents, and copied
  // so that the events cannot change the list during the walk.
  VORListPtrVORDocument documents = session->GetListOfDocuments();
  for (VORDocument* document : documents)
    if (document) EventDispatchOnChangeOfPointedRevisionMaybe(document);
  return result;
}

// An editor that already shows the document counts as success, so a path listed twice opens one
// editor. The match is on the physical path, and editors without a document or without a path are
// passed over.
HRESULT VORPdiUnloadReloadManager::OpenEditor(const VORUnicodeString& path) {
  VORPdiPerfoInstance timer(kCategory, "OpenEditor");
  std::unique_ptr<VORList<VORFrmEditor*>> editors(VORFrmContext::GetActiveEditorList());
  if (editors)
    for (VORFrmEditor* editor : *editors) {
      VORUnicodeString physical;
      VORDocument* document = editor ? editor->GetDocument() : nullptr;
      if (document && SUCCEEDED(VORPdiFullPathServices::GetPhysicalPath(document, physical)) &&
          physical == path)
        return S_OK;
    }
  VORDocument* document = nullptr;
  return VORPdiOpenEditor(path, document, _useFileEnv ? VORUnicodeString() : "Fenwick");
}
