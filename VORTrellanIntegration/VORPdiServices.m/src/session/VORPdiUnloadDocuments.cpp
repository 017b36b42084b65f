#include "VORPdiUnloadDocuments.h"

#include "VORApplicationFrame.h"
#include "VORDialogs.h"
#include "VORDocument.h"
#include "VORFrmEditor.h"
#include "VORIDBItemInPDM.h"
#include "VORMsgCatalog.h"
#include "VORPdiEditorServices.h"
#include "VORPdiEngineOperations.h"
#include "VORPdiEnvVariableServices.h"
#include "VORPdiIsDocValidForTrellan.h"
#include "VORPdiIsModifiedDocUnloadable.h"
#include "VORPdiServicesLoad.h"
#include "VORSystemServices.h"
#include "session/VORPdiDocumentWalk.h"
#include "session/VORPdiHostUnload.h"

#include <unordered_set>
#include <vector>

// One set of working lists serves every call, so a second bunch test must not start before the
// first has finished.
VORListPtrVORDocument* VORPdiUnloadDocuments::_listDocsInitialBunchToUnload = nullptr;
VORListPtrVORDocument* VORPdiUnloadDocuments::_listDocsBunchExtension = nullptr;
VORListPtrVORDocument* VORPdiUnloadDocuments::_listDocsOutsideExtendedBunch = nullptr;
VORListPtrVORDocument* VORPdiUnloadDocuments::_listDocsModifiedUnloadable = nullptr;
// Runs in step with _listDocStatus: position p in one describes position p in the other. AddStatus
// is the place that appends to both.
VORListPtrVORDocument* VORPdiUnloadDocuments::_listDoc = nullptr;
VORRawCollint* VORPdiUnloadDocuments::_listDocStatus = nullptr;

// The static lists exist while the library is loaded.
struct VORPdiUnloadDocumentsLists {
  // All six lists are created together, so a null _listDoc is enough to tell that none of them
  // exists.
  static void Load() {
    VORPdiUnloadDocuments::_listDocsInitialBunchToUnload = new VORListPtrVORDocument;
    VORPdiUnloadDocuments::_listDocsBunchExtension = new VORListPtrVORDocument;
    VORPdiUnloadDocuments::_listDocsOutsideExtendedBunch = new VORListPtrVORDocument;
    VORPdiUnloadDocuments::_listDocsModifiedUnloadable = new VORListPtrVORDocument;
    VORPdiUnloadDocuments::_listDoc = new VORListPtrVORDocument;
    VORPdiUnloadDocuments::_listDocStatus = new VORRawCollint;
  }
  // The exchange leaves each pointer null, so a later ClearAllLists returns at once and a second
  // Unload deletes nothing.
  static void Unload() {
    delete std::exchange(VORPdiUnloadDocuments::_listDocsInitialBunchToUnload, nullptr);
    delete std::exchange(VORPdiUnloadDocuments::_listDocsBunchExtension, nullptr);
    delete std::exchange(VORPdiUnloadDocuments::_listDocsOutsideExtendedBunch, nullptr);
    delete std::exchange(VORPdiUnloadDocuments::_listDocsModifiedUnloadable, nullptr);
    delete std::exchange(VORPdiUnloadDocuments::_listDoc, nullptr);
    delete std::exchange(VORPdiUnloadDocuments::_listDocStatus, nullptr);
  }
};

namespace {

VORPdiServicesHook hook(50, "bunch unload lists", &VORPdiUnloadDocumentsLists::Load,
                        &VORPdiUnloadDocumentsLists::Unload);

const char* const kCatalog = "VORTrellanIntegration";

// Accepts any success code, S_FALSE included.
bool IsValidForPdm(VORDocument* document) {
  return SUCCEEDED(VORPdiIsDocValidForTrellan(document));
}

// The documents met so far in a bunch's lists, for a lookup in constant time
// where the lists themselves would be searched from their start.
using DocumentSet = std::unordered_set<const VORDocument*>;

void Insert(DocumentSet& set, const VORListPtrVORDocument& list) {
  for (VORDocument* document : list)
    set.insert(document);
}

// The walks below (VORPdiWalkDocuments) append a document before what it
// leads to. seen holds what is already in list or in the bunch.

// What document points at, and what those point at (not through a part).
void AppendPointed(VORDocument* document, VORListPtrVORDocument& list, DocumentSet& seen) {
  VORPdiWalkDocuments(
      document, [](VORDocument* d) { return d->IsPointingAt(); },
      [&](VORDocument* from, VORDocument* pointed) {
        if (!pointed || !IsValidForPdm(pointed) || !seen.insert(pointed).second)
          return VORPdiWalkStep::Skip;
        list.Append(pointed);
        // What a part points at is not part of the extension.
        return pointed != from && pointed->GetType() != "VORPart" ? VORPdiWalkStep::Enter
                                                                   : VORPdiWalkStep::Skip;
      });
}

// What points at document, and what points at those. E_FAIL at a null
// document among the pointing ones (what was found until then stays).
HRESULT AppendPointing(VORDocument* document, VORListPtrVORDocument& list, DocumentSet& seen) {
  const VORPdiWalkStep end = VORPdiWalkDocuments(
      document, [](VORDocument* d) { return d->IsPointedBy(1); },
      [&](VORDocument* to, VORDocument* user) {
        if (!user) return VORPdiWalkStep::Stop;
        if (user == to || !IsValidForPdm(user) || !seen.insert(user).second)
          return VORPdiWalkStep::Skip;
        list.Append(user);
        return VORPdiWalkStep::Enter;
      });
  return end == VORPdiWalkStep::Stop ? E_FAIL : S_OK;
}

// Each element followed by a line feed; a single line feed for an empty list.
VORUnicodeString JoinLines(const VORListValVORUnicodeString& lines) {
  if (lines.Size() == 0) return "\n";
  VORUnicodeString text;
  for (const VORUnicodeString& line : lines)
    text += line + "\n";
  return text;
}

} // namespace

VORPdiUnloadDocuments::~VORPdiUnloadDocuments() = default;

// ---- bunch test -----------------------------------------------------------------

HRESULT VORPdiUnloadDocuments::IsBunchUnloadable(VORListPtrVORDocument& bunch,
                                                 unsigned char& unloadable, VORRawCollint& statuses,
                                                 VORListPtrVORDocument& documents) {
  // An empty bunch leaves all three outputs untouched, so the caller must set unloadable before
  // the call and must not read the S_OK as a yes.
  if (bunch.Size() == 0) return S_OK;
  if (!_listDoc) return E_FAIL; // the library is not loaded
  unloadable = 0;
  statuses.RemoveAll();
  documents.RemoveAll();
  // Leftovers of an earlier test would make the Locate calls skip documents that belong to this
  // one.
  ClearAllLists();

  HRESULT hr = CreateBunch(bunch);
  if (FAILED(hr)) {
    unloadable = 0;
    ClearAllLists();
    return E_FAIL;
  }
  // S_FALSE passes the FAILED test above and needs its own branch. The test itself worked, hence
  // S_OK with unloadable 0; the statuses name the locked members alone, because no modification
  // has been looked for yet.
  if (hr == S_FALSE) { // a member is locked
    unloadable = 0;
    statuses = *_listDocStatus;
    documents = *_listDoc;
    ClearAllLists();
    return S_OK;
  }

  unsigned char found = 0;
  // These two calls matter for the bits they add to the status list. Modifications inside the
  // bunch do not refuse the unload by themselves; CheckUnloadableStatus decides that.
  CheckForModifiedDocs(*_listDocsInitialBunchToUnload, found);
  CheckForModifiedDocs(*_listDocsBunchExtension, found);

  unsigned char all = 1;
  CheckUnloadableStatus(all);
  if (all) {
    // The results have to be copied before ClearAllLists empties the lists they come from.
    statuses = *_listDocStatus;
    documents = *_listDoc;
    unloadable = 1;
  } else {
    // The outside documents count only when some member cannot go alone. This check must come
    // before the copies below, so that its bits reach the caller. For example, a member with
    // StatusNotUnloadable and StatusModified ends with StatusModified if nothing outside is
    // modified; one with StatusNotUnloadable alone stays listed with status 0.
    unsigned char outsideModified = 0;
    CheckForModifiedDocs(*_listDocsOutsideExtendedBunch, outsideModified);
    statuses = *_listDocStatus;
    documents = *_listDoc;
    if (outsideModified) {
      unloadable = 0;
    } else {
      // Nothing outside holds modifications: what depends on the members that
      // could not go alone goes with the bunch.
      for (int& status : statuses)
        status &= ~StatusNotUnloadable;
      unloadable = 1;
    }
  }
  ClearAllLists();
  return S_OK;
}

HRESULT VORPdiUnloadDocuments::CreateBunch(VORListPtrVORDocument& bunch) {
  bool locked = false;
  for (VORDocument* document : bunch) {
    if (!document) continue;
    if (document->IsLocked()) {
      AddStatus(document, StatusNotUnloadable | StatusLocked);
      locked = true;
    }
    _listDocsInitialBunchToUnload->Append(document);
  }
  if (locked) return S_FALSE;
  DocumentSet seen;
  Insert(seen, *_listDocsInitialBunchToUnload);
  Insert(seen, *_listDocsBunchExtension);
  for (VORDocument* member : *_listDocsInitialBunchToUnload) {
    if (member->GetType() == "VORPart") continue;
    AppendPointed(member, *_listDocsBunchExtension, seen);
  }
  return GetDocsOutsideExtendedBunch(*_listDocsOutsideExtendedBunch);
}

HRESULT VORPdiUnloadDocuments::CreateBunchExtension(VORDocument* document,
                                                    VORListPtrVORDocument& list) {
  return GetListOfPointedDocs(document, list);
}

HRESULT VORPdiUnloadDocuments::GetListOfPointedDocs(VORDocument* document,
                                                    VORListPtrVORDocument& list) {
  if (!document) return E_FAIL;
  DocumentSet seen;
  Insert(seen, list);
  Insert(seen, *_listDocsInitialBunchToUnload);
  Insert(seen, *_listDocsBunchExtension);
  AppendPointed(document, list, seen);
  return S_OK;
}

HRESULT VORPdiUnloadDocuments::GetListOfPointingDocs(VORDocument* document,
                                                     VORListPtrVORDocument& list) {
  if (!document) return E_FAIL;
  DocumentSet seen;
  Insert(seen, list);
  Insert(seen, *_listDocsInitialBunchToUnload);
  Insert(seen, *_listDocsBunchExtension);
  return AppendPointing(document, list, seen);
}

HRESULT VORPdiUnloadDocuments::GetDocsOutsideExtendedBunch(VORListPtrVORDocument& list) {
  list.RemoveAll();
  VORListPtrVORDocument working;
  DocumentSet seen;
  Insert(seen, *_listDocsInitialBunchToUnload);
  Insert(seen, *_listDocsBunchExtension);
  for (VORDocument* member : *_listDocsInitialBunchToUnload) {
    if (!member) continue;
    for (VORDocument* user : member->IsPointedBy(1)) {
      if (!user) break;
      if (user == member || !IsValidForPdm(user) || !seen.insert(user).second) continue;
      working.Append(user);
      AppendPointing(user, working, seen);
    }
  }
  for (VORDocument* document : working)
    if (document) list.Append(document);
  return S_OK;
}

void VORPdiUnloadDocuments::CheckForModifiedDocs(const VORListPtrVORDocument& list,
                                                 unsigned char& found) {
  // Reset on each call, so the answer covers this list alone and not earlier ones.
  found = 0;
  for (VORDocument* document : list) {
    if (!document) continue;
    // A status that cannot be read counts as a modification.
    VOROmbDocDirtyStatus status = VOROmbDocModified;
    VORGetDocumentDirtyStatus(*document, status);
    int bits = 0;
    switch (status) {
    case VOROmbDocModified:
      bits = StatusModified;
      break;
    case VOROmbDocModifiedBySynchro:
      bits = StatusModifiedBySynchro;
      break;
    case VOROmbDocDirtyThroughLinks:
      // An outside document that is dirty merely through its links gets no bits, so it cannot hold
      // the bunch back. The same state on a member or in the extension is recorded.
      if (!_listDocsOutsideExtendedBunch->Locate(document)) bits = StatusDirtyThroughLinks;
      break;
    default:
      break;
    }
    if (bits) {
      AddStatus(document, bits);
      found = 1;
    }
  }
}

// Relies on the extension that CreateBunch has filled; once the lists are cleared, found comes
// back 0.
void VORPdiUnloadDocuments::CheckExtendedBunchForModification(unsigned char& found) {
  CheckForModifiedDocs(*_listDocsBunchExtension, found);
}

void VORPdiUnloadDocuments::CheckDocsOutsideBunchForModification(unsigned char& found) {
  CheckForModifiedDocs(*_listDocsOutsideExtendedBunch, found);
}

// Goes on after the first refusal, so that each member that cannot go alone is marked and not just
// the first.
void VORPdiUnloadDocuments::CheckUnloadableStatus(unsigned char& all) {
  all = 1;
  for (VORDocument* member : *_listDocsInitialBunchToUnload) {
    if (!member) continue;
    // A failing analysis leaves the member not unloadable.
    unsigned char modified = 0;
    unsigned char unloadable = 0;
    VORPdiIsModifiedDocUnloadable::CheckUnloadableStateOfDoc(member, modified, unloadable);
    if (!unloadable) {
      all = 0;
      AddStatus(member, StatusNotUnloadable);
    }
  }
}

// Keeps one entry per document and merges the bits. Locate counts from 1 and gives 0 for an absent
// document. A member first marked StatusModified and later StatusNotUnloadable ends as one entry
// with both bits.
void VORPdiUnloadDocuments::AddStatus(VORDocument* document, int bits) {
  int position = _listDoc->Locate(document);
  if (position) {
    (*_listDocStatus)[position] |= bits;
    return;
  }
  _listDoc->Append(document);
  _listDocStatus->Append(bits);
}

void VORPdiUnloadDocuments::ClearAllLists() {
  // The lists are emptied, not deleted; Load and Unload alone create and delete them.
  if (!_listDoc) return;
  _listDocsInitialBunchToUnload->RemoveAll();
  _listDocsBunchExtension->RemoveAll();
  _listDocsOutsideExtendedBunch->RemoveAll();
  _listDocsModifiedUnloadable->RemoveAll();
  _listDoc->RemoveAll();
  _listDocStatus->RemoveAll();
}

void VORPdiUnloadDocuments::InitializeLists() {
  ClearAllLists();
}

// ---- unloading -----------------------------------------------------------------

HRESULT VORPdiUnloadDocuments::VORPdiDocEditor(VORDocument* document, VORFrmEditor*& editor) {
  // Takes the first window of the current layout whose editor shows the document. The result is
  // S_OK even when there is none, so callers must test the editor and not the result.
  editor = nullptr;
  if (!document) return S_OK;
  VORFrmLayout* layout = VORFrmLayout::GetCurrentLayout();
  if (!layout) return S_OK;
  for (VORFrmWindow* window : layout->GetWindowList()) {
    VORFrmEditor* shown = window ? window->GetEditor() : nullptr;
    if (shown && shown->GetDocument() == document) {
      editor = shown;
      break;
    }
  }
  return S_OK;
}

HRESULT VORPdiUnloadDocuments::UnloadDocuments(VORListPtrVORDocument& documents,
                                               VORRawCollint& editorClosed) {
  // Closing editors may remove documents from the session: they must stay
  // readable until this call is done.
  VORListValVORBaseUnknown_var keep;
  // The handles are taken for all documents before the first editor is closed, since closing one
  // may affect another further down the list.
  for (VORDocument* document : documents)
    if (document) keep.Append(VORBaseUnknown_var(document));

  VORHashTabVORDocument table;
  for (VORDocument* document : documents) {
    // A null entry stops the call with fewer flags than documents, possibly after some editors
    // have been closed; callers can detect this by comparing the sizes.
    if (!document) return E_FAIL;
    if (document->IsNull()) {
      // Each document gets a flag, even one already gone, because the caller matches flags to
      // documents by position. Flags are appended, so the list should arrive empty. For an open A,
      // a B that is already gone and a catalog C without editor the flags are 1, 0, 0.
      editorClosed.Append(0);
      continue;
    }
    VORFrmEditor* editor = nullptr;
    VORPdiDocEditor(document, editor);
    if (editor) VORPdiCloseEditor(editor);
    editorClosed.Append(editor ? 1 : 0);
    // Closing the editor may already have removed the document, so IsNull is asked again. Catalog
    // documents have their editor closed but never enter the table.
    if (!document->IsNull() && !VORPdiIsCatalogType(document)) table.Insert(document);
  }
  VORPdiEmptyUndo();
  if (table.Size() == 0) return S_OK;
  // One run for the whole table, after every editor is closed, so that the host analyses the
  // documents together.
  return VORPdiRunHostUnload(table);
}

// ---- messages -----------------------------------------------------------------

VORUnicodeString VORPdiUnloadDocuments::GetNLSStatus(int number) {
  // Number 4 gives the key BunchUnloadDocStatus.Status4.Text.
  VORString key = VORString("BunchUnloadDocStatus.Status") + VORString(std::to_string(number)) +
                  VORString(".Text");
  return VORMsgCatalog::BuildMessage(kCatalog, key, nullptr, 0, VORUnicodeString());
}

std::vector<std::string> VORPdiUnloadDocuments::StatusNames(int status) {
  static const std::pair<int, const char*> kBits[] = {
      {StatusNotUnloadable, "not unloadable"},
      {StatusLocked, "locked"},
      {StatusModified, "modified"},
      {StatusModifiedBySynchro, "modified by synchronisation"},
      {StatusDirtyThroughLinks, "dirty through links"}};
  // The names follow the order of the table, and a status without any of these bits gives an empty
  // vector.
  std::vector<std::string> names;
  for (const auto& [bit, name] : kBits)
    if (status & bit) names.push_back(name);
  return names;
}

// Joins one catalog text per set bit, lowest first: status 6 gives the texts for 2 and 4. Status 0
// has a text of its own.
void VORPdiUnloadDocuments::ConstructErrorMsg(int status, VORUnicodeString& text) {
  text.Clear();
  if (status == 0) text += GetNLSStatus(0);
  for (int bit : {1, 2, 4, 8, 16})
    if (status & bit) text += GetNLSStatus(bit);
}

void VORPdiUnloadDocuments::ConstructErrorMsgForAllDocs(VORRawCollint statuses,
                                                        const VORListPtrVORDocument& documents,
                                                        VORListValVORUnicodeString& messages) {
  // Lists of different length cannot be matched by position; messages then keeps its former
  // content.
  if (statuses.Size() == 0 || statuses.Size() != documents.Size()) return;
  messages.RemoveAll();

  // Stays empty when there is no editor, selector or active command, and the catalog documents
  // below are then reported too.
  VORString command;
  if (VORFrmEditor* editor = VORFrmEditor::GetCurrentEditor())
    if (VORCommandSelector* selector = editor->GetCommandSelector())
      if (VORCommand* active = selector->GetActivatedCommand()) command = active->GetName();

  // Skipped documents leave no gap, so messages may be shorter than documents and its positions
  // need not agree with theirs.
  for (int i = 1; i <= statuses.Size(); ++i) {
    VORUnicodeString text;
    ConstructErrorMsg(statuses[i], text);
    VORDocument* document = documents[i];
    if (!document) continue;
    // Catalog documents touched while the user only selects are not worth a
    // message, unless that was switched back on.
    if (document->IsAKindOf("catalog") && command == "Select" &&
        VORPdiEnvVariableServices::RollBackSkipDisplayOfCriticalError() == 0)
      continue;
    // The PDM name is preferred; the file name from the display name stands in when it is missing
    // or empty.
    VORUnicodeString name;
    VORIDBItemInPDM_var pdm(document);
    if (!pdm || FAILED(pdm->GetPDMName(name)) || name.IsEmpty())
      name = VORGetFileName(document->displayName());
    messages.Append(name + text);
  }
}

// Puts the text together as introduction, errors, connecting text, document names and closing
// text. The prefix picks the catalog keys, so CriticalErrorBunchUnload leads to
// CriticalErrorBunchUnload.Intro.Text, while the title key is the same for every prefix. Nothing
// is shown when the user interface is off.
void VORPdiUnloadDocuments::DisplayCriticalMessage(VORListValVORUnicodeString& documentNames,
                                                   VORListValVORUnicodeString& errors,
                                                   VORString& prefix) {
  if (VORPdiUseUI() == 0) return;
  VORUnicodeString title = VORMsgCatalog::BuildMessage(kCatalog, "CriticalError.Title", nullptr, 0,
                                                       "Critical abnormal situation");
  VORUnicodeString intro =
      VORMsgCatalog::BuildMessage(kCatalog, prefix + ".Intro.Text", nullptr, 0, "Warning!\n");
  VORUnicodeString connect =
      VORMsgCatalog::BuildMessage(kCatalog, prefix + ".Connect.Text", nullptr, 0, "\n");
  VORUnicodeString closing = VORMsgCatalog::BuildMessage(
      kCatalog, prefix + ".Msg.Text", nullptr, 0,
      "The operation in progress has probably failed. You should cancel it if possible.\n You "
      "had better disconnect Trellan and exit BRASK!");

  VORUnicodeString message =
      intro + JoinLines(errors) + connect + JoinLines(documentNames) + closing;
  VORApplicationFrame* frame = VORApplicationFrame::GetFrame();
  auto* dialog = new VORDlgNotify(frame ? frame->GetMainWindow() : nullptr,
                                  "Critical Error on Unload", 0x10100200);
  dialog->DisplayBlocked(message, title);
  // The dialog is not deleted here; its destruction is requested for later.
  dialog->RequestDelayedDestruction();
}
