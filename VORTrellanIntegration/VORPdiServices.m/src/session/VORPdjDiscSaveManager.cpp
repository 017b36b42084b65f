#include "VORPdjDiscSaveManager.h"

#include "VORCallOnExit.h"
#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VOREDBItemIntAdapter.h"
#include "VORIModifiedBySynchro.h"
#include "VORPdiIsDocValidForTrellan.h"
#include "VORPdiServicesLoad.h"
#include "VORProgressTaskUI.h"
#include "VORSystemServices.h"
#include "diagnostics/VORPdiTraceChannels.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <utility>

VORPdjDiscSaveManager* VORPdjDiscSaveManager::_theUniqueInstance = nullptr;

// The instance does not outlive the library.
struct VORPdjDiscSaveManagerLifetime {
  // The pointer is cleared as it is handed to delete, and OnExit does the same, so whichever of
  // the two runs second deletes a null pointer, which does nothing.
  static void Unload() { delete std::exchange(VORPdjDiscSaveManager::_theUniqueInstance, nullptr); }
};

namespace {

VORPdiServicesHook hook(50, "disc save manager", nullptr, &VORPdjDiscSaveManagerLifetime::Unload);

constexpr const char* kSeparator =
    "===============================================================================";

// Kinds of documents for the choice of the link that breaks a loop.
constexpr signed char kNullDocument = 1;
// KindOf also uses 0 for any other document and -1 for one not yet examined, so the constants must
// stay positive and fit a signed char.
constexpr signed char kPartOrShape = 2;
constexpr signed char kProductOrAnalysis = 4;

void Trace(const char* text) {
  if (VORTrace* trace = VORPdiGetTraceDSM()) trace->TraPutLN(4, text);
}

void Trace(const std::string& text) {
  Trace(text.c_str());
}

// Lets callers avoid building trace strings that nobody would see.
bool Tracing() {
  VORTrace* trace = VORPdiGetTraceDSM();
  return trace && trace->IsWriting();
}

// Entry and exit lines of one operation; the exit line can be replaced by a
// failure line.
class TraceScope {
public:
  // Keeps the pointer and not a copy of the text, so the name must outlive the scope; the callers
  // pass literals.
  explicit TraceScope(const char* name) : _name(name) {
    Trace(std::string("--> VORPdjDiscSaveManager::") + _name);
  }
  ~TraceScope() {
    if (!_closed) Trace(std::string("<-- VORPdjDiscSaveManager::") + _name);
  }
  // Once this has been called, the destructor writes no exit line. It does not leave the
  // operation: the caller still has to return.
  void Close(const char* line) {
    Trace(line);
    _closed = true;
  }

private:
  const char* _name;
  bool _closed = false;
};

// The analysis only reads: the documents, their files and their real paths
// stay as they are until it ends, so it asks them inside a children-load
// scope, where each answer is computed once.
class AnalysisScope {
public:
  AnalysisScope() { VOREDBItemIntAdapter::SetChildrenLoadMode(1); }
  ~AnalysisScope() { VOREDBItemIntAdapter::SetChildrenLoadMode(0); }
  AnalysisScope(const AnalysisScope&) = delete;
  AnalysisScope& operator=(const AnalysisScope&) = delete;
};

std::string Positions(const char* title, const VORRawCollint& positions) {
  std::string line = title;
  for (int position : positions)
    line += " " + std::to_string(position);
  return line;
}

} // namespace

// ---- lifetime ----------------------------------------------------------------

VORPdjDiscSaveManager::VORPdjDiscSaveManager() = default;
// The lists hold a reference on each document: a document unloaded after it
// was stacked stays an object that answers IsNull (and fails its save)
// instead of vanishing under the manager.
VORPdjDiscSaveManager::VORPdjDiscSaveManager(const VORPdjDiscSaveManager& other) {
  *this = other;
}

VORPdjDiscSaveManager& VORPdjDiscSaveManager::operator=(const VORPdjDiscSaveManager& other) {
  if (this == &other) return *this;
  RemoveAll();
  _analysed = other._analysed;
  _stackedCount = other._stackedCount;
  lDocs = other.lDocs;
  for (VORDocument* document : lDocs)
    document->AddRef();
  _lNewFileNames = other._lNewFileNames;
  _lSaveModes = other._lSaveModes;
  _lLabels = other._lLabels;
  _lPathKinds = other._lPathKinds;
  _lPointedDocs = other._lPointedDocs;
  _lPreSave = other._lPreSave;
  _lDone = other._lDone;
  _lOrdered = other._lOrdered;
  _lRemovedFrom = other._lRemovedFrom;
  _lRemovedTo = other._lRemovedTo;
  _documents = other._documents;
  _graphSerial = other._graphSerial;
  _isDone = other._isDone;
  _isOrdered = other._isOrdered;
  _pathIndex = other._pathIndex;
  _kinds = other._kinds;
  ReleaseHandedOut();
  _lHandedOut = other._lHandedOut;
  for (VORDocument* document : _lHandedOut)
    document->AddRef();
  return *this;
}

VORPdjDiscSaveManager::~VORPdjDiscSaveManager() {
  RemoveAll();
  ReleaseHandedOut();
}

int VORPdjDiscSaveManager::OnExit() {
  delete std::exchange(_theUniqueInstance, nullptr);
  return 0;
}

// ---- public entries ------------------------------------------------------------

HRESULT VORPdjDiscSaveManager::AddDoc(VORDocument* document, int toSave,
                                      const VORUnicodeString& newFileName,
                                      const VORUnicodeString& label, int pathKind) {
  TraceScope scope("AddDoc");
  if (!_theUniqueInstance) {
    // The manager is created by the first AddDoc and registered for deletion at exit in the same
    // place, so the registration happens once per instance.
    _theUniqueInstance = new VORPdjDiscSaveManager;
    VORCallOnExit(&VORPdjDiscSaveManager::OnExit, 3);
  }
  return _theUniqueInstance->AddDocImpl(document, toSave, newFileName, label, pathKind);
}

HRESULT VORPdjDiscSaveManager::ManageDirtyDocuments() {
  TraceScope scope("ManageDirtyDocuments");
  return _theUniqueInstance ? _theUniqueInstance->ManageDirtyDocumentsImpl() : S_OK;
}

HRESULT VORPdjDiscSaveManager::StackedDocuments(VORListPtrVORDocument& documents,
                                                VORRawCollint& saveModes,
                                                VORListValVORUnicodeString& newFileNames) {
  TraceScope scope("StackedDocuments");
  return _theUniqueInstance
             ? _theUniqueInstance->StackedDocumentsImpl(documents, saveModes, newFileNames)
             : S_OK;
}

HRESULT VORPdjDiscSaveManager::DoSave(VORIProgressTaskUI* progress,
                                      VORUnicodeString& progressPrefix,
                                      VORListPtrVORDocument& saved, VORListPtrVORDocument& renamed,
                                      VORListPtrVORDocument& failed) {
  TraceScope scope("DoSave");
  return _theUniqueInstance
             ? _theUniqueInstance->DoSaveImpl(progress, progressPrefix, saved, renamed, failed)
             : S_OK;
}

HRESULT VORPdjDiscSaveManager::StackedAnalysis(VORPdjDiscSaveAnalysis& analysis) {
  // Reset before any test, so the caller sees an empty analysis both for S_FALSE, when nothing is
  // stacked, and after a failure.
  analysis = VORPdjDiscSaveAnalysis();
  VORPdjDiscSaveManager* self = _theUniqueInstance;
  if (!self || self->lDocs.Size() == 0) return S_FALSE;
  HRESULT result = self->PerformAnalysis();
  if (FAILED(result)) {
    self->RemoveAll();
    return result;
  }
  analysis.documents = self->lDocs;
  analysis.saveModes = self->_lSaveModes;
  analysis.newFileNames = self->_lNewFileNames;
  analysis.stackedCount = self->_stackedCount;
  // One list of links is copied per document, which keeps pointed aligned with documents.
  for (int i = 1; i <= self->lDocs.Size(); ++i)
    analysis.pointed.Append(self->_lPointedDocs[i]);
  analysis.removedFrom = self->_lRemovedFrom;
  analysis.removedTo = self->_lRemovedTo;
  analysis.preSave = self->_lPreSave;
  analysis.ordered = self->_lOrdered;
  return S_OK;
}

// ---- stacking --------------------------------------------------------------------

int VORPdjDiscSaveManager::Append(VORDocument* document, int mode,
                                  const VORUnicodeString& newFileName,
                                  const VORUnicodeString& label, int pathKind) {
  // The reference taken here is given back by RemoveAll. Both callers reject null first, so lDocs
  // receives no null pointer. The five lists must grow together, as a position indexes them all;
  // the list of links is extended separately by BuildGraphOfLinks.
  document->AddRef();
  lDocs.Append(document);
  _lSaveModes.Append(mode);
  _lNewFileNames.Append(newFileName);
  _lLabels.Append(label);
  _lPathKinds.Append(pathKind);
  int position = lDocs.Size();
  _documents.At(document).position = position;
  return position;
}

// 0 means not stacked. A document can have facts and still answer 0, when BuildGraphOfLinks judged
// it but did not take it in.
int VORPdjDiscSaveManager::PositionOf(const VORDocument* document) const {
  const DocumentFacts* facts = _documents.Find(document);
  return facts ? facts->position : 0;
}

HRESULT VORPdjDiscSaveManager::AddDocImpl(VORDocument* document, int toSave,
                                          const VORUnicodeString& newFileName,
                                          const VORUnicodeString& label, int pathKind) {
  TraceScope scope("AddDocImpl");
  // The last save's lists are let go of once the document is stacked: the
  // caller may be stacking one it read from them.
  struct ReleaseHandedOutAfter {
    VORPdjDiscSaveManager& self;
    ~ReleaseHandedOutAfter() { self.ReleaseHandedOut(); }
  } releaseAfter{*this};
  _analysed = 0;
  if (!document) {
    scope.Close("<-- VORPdjDiscSaveManager::AddDocImpl FAILED. Internal error (given doc is null)");
    return E_FAIL;
  }
  int mode = !newFileName.IsEmpty() ? Renamed : (toSave != 0 ? Saved : NotSaved);
  int position = PositionOf(document);
  if (position == 0) {
    Append(document, mode, newFileName, label, pathKind);
    return S_OK;
  }
  if (mode == Renamed && _lSaveModes[position] == Renamed &&
      newFileName != _lNewFileNames[position]) {
    scope.Close("<-- VORPdjDiscSaveManager::AddDocImpl FAILED. Internal error (two different "
                "newFileName were given)");
    return E_FAIL;
  }
  if (mode > _lSaveModes[position]) {
    _lSaveModes[position] = mode;
    _lNewFileNames[position] = newFileName;
    _lLabels[position] = label;
    _lPathKinds[position] = pathKind;
  }
  return S_OK;
}

HRESULT VORPdjDiscSaveManager::ManageDirtyDocumentsImpl() {
  TraceScope scope("ManageDirtyDocumentsImpl");
  // Documents the analysis pulled in as NotSaved are covered only if it has already run. The
  // analysis stays valid afterwards, because Saved, unlike Renamed, affects neither the links, the
  // pre-save list nor the forced saves.
  for (int i = 1; i <= lDocs.Size(); ++i) {
    VORDocument* document = lDocs[i];
    if (_lSaveModes[i] == NotSaved && document && !document->IsNull() &&
        document->IsModifiedInMemory())
      _lSaveModes[i] = Saved;
  }
  return S_OK;
}

HRESULT VORPdjDiscSaveManager::StackedDocumentsImpl(VORListPtrVORDocument& documents,
                                                    VORRawCollint& saveModes,
                                                    VORListValVORUnicodeString& newFileNames) {
  TraceScope scope("StackedDocumentsImpl");
  if (lDocs.Size() == 0) {
    scope.Close("<-- VORPdjDiscSaveManager::StackedDocumentsImpl. NO DOC !!!");
    return S_OK;
  }
  HRESULT result = PerformAnalysis();
  if (FAILED(result)) {
    RemoveAll();
    scope.Close("<-- VORPdjDiscSaveManager::DoSaveImpl FAILED. Internal error 1");
    return result;
  }
  // Appends to the caller's lists without emptying them. The documents found through links are
  // included, and the manager keeps its content, so a following DoSave can use the same analysis.
  for (int i = 1; i <= lDocs.Size(); ++i) {
    documents.Append(lDocs[i]);
    saveModes.Append(_lSaveModes[i]);
    newFileNames.Append(_lNewFileNames[i]);
  }
  return S_OK;
}

// ---- analysis ----------------------------------------------------------------------

HRESULT VORPdjDiscSaveManager::PerformAnalysis() {
  TraceScope scope("PerformAnalysis");
  if (_analysed) return S_OK;
  // Read before BuildGraphOfLinks appends the documents it finds. With 2 documents stacked and 3
  // more reached through links, lDocs ends with 5 entries and positions 1 and 2 are the stacked
  // ones.
  _stackedCount = lDocs.Size();
  AnalysisScope answers;

  // Each step answers 0 in practice; a failure empties everything.
  auto run = [&](HRESULT (VORPdjDiscSaveManager::*step)(), const char* failure) {
    HRESULT result = (this->*step)();
    if (FAILED(result)) {
      // This empties lDocs too, so the later steps have nothing to work on and each caller of run
      // returns at once.
      RemoveAll();
      scope.Close(failure);
    }
    return result;
  };
  HRESULT result = run(&VORPdjDiscSaveManager::BuildGraphOfLinks,
                       "<-- VORPdjDiscSaveManager::PerformAnalysis FAILED. Internal error 1");
  if (FAILED(result)) return result;
  DumpInternalLists(
      "=== lDocs =====================================================================", false);
  DumpInternalLists(
      "=== _lPointedDocs =============================================================", true);
  // Loops have to be gone before the sort, since no order puts every document of a loop after the
  // ones it points at.
  result = run(&VORPdjDiscSaveManager::RemoveLoopsAndBuildPreSaveList,
               "<-- VORPdjDiscSaveManager::DoSavePerformAnalysisImpl FAILED. Internal error 2");
  if (FAILED(result)) return result;
  DumpInternalLists(
      "=== _lPointedDocs after loops removal =========================================", true);
  result = run(&VORPdjDiscSaveManager::ForceSaveOfPointingsOfRenamed,
               "<-- VORPdjDiscSaveManager::PerformAnalysis FAILED. Internal error 3");
  if (FAILED(result)) return result;
  DumpInternalLists(
      "=== _lPointedDocs after force save ============================================", true);
  result = run(&VORPdjDiscSaveManager::SortListOfDocsToBeSaved,
               "<-- VORPdjDiscSaveManager::PerformAnalysis FAILED. Internal error 4");
  if (FAILED(result)) return result;
  if (Tracing()) {
    Trace(Positions("PreSave:", _lPreSave));
    Trace(Positions("Ordered:", _lOrdered));
  }
  // Set only after the last step succeeded, so a half-finished analysis is not reused.
  _analysed = 1;
  return S_OK;
}

HRESULT VORPdjDiscSaveManager::BuildGraphOfLinks() {
  TraceScope scope("BuildGraphOfLinks");
  AnalysisScope answers;
  // stamp[p] == i while the pointed list of i is built and holds p.
  std::vector<int> stamp(lDocs.Size() + 1, 0);
  // Whether a document may be managed by the PDM does not change during the
  // walk: each is judged once, however many documents point at it.
  if (_graphSerial == std::numeric_limits<int>::max()) {
    _documents.ForEach([](DocumentFacts& facts) { facts.judged = 0; });
    _graphSerial = 0;
  }
  // Both judged values of earlier graphs become stale by raising the serial, with no need to clear
  // the table. In graph 3 a document judged 3 is valid and -3 is refused, while 2, -2 or 0 means
  // it has yet to be judged. On reaching the largest int, the marks are wiped and counting
  // restarts at 1.
  int serial = ++_graphSerial;
  // The size is read again at each turn because Append extends lDocs inside the loop, so found
  // documents are searched in their turn. Starting from A alone, with A pointing at B and B at C,
  // the positions become 1, 2 and 3.
  for (int i = 1; i <= lDocs.Size(); ++i) {
    // Done before the null test below, so an unloaded document also has a list, if an empty one,
    // and later steps can index by position without checking.
    while (_lPointedDocs.Size() < i)
      _lPointedDocs.Append(VORRawCollint());
    VORDocument* document = lDocs[i];
    if (!document || document->IsNull()) continue;
    VORRawCollint& pointed = _lPointedDocs[i];
    // Links kept from an earlier analysis are stamped first, so they are not appended a second
    // time.
    for (int p : pointed)
      stamp[p] = i;
    document->GetPointedDocuments(_targets);
    for (VORDocument* target : _targets) {
      // A link from a document to itself is ignored; it would be a loop of one.
      if (!target || target == document) continue;
      // Nothing unloads during the analysis: a document judged once in this
      // graph, null or not, is not looked at again.
      DocumentFacts* facts = &_documents.At(target);
      if (facts->judged != serial && facts->judged != -serial) {
        bool valid = !target->IsNull() && SUCCEEDED(VORPdiIsDocValidForTrellan(target));
        // Taken again: a table that grew during the test has moved.
        facts = &_documents.At(target);
        facts->judged = valid ? serial : -serial;
      }
      if (facts->judged < 0) continue;
      // A document found only through a link enters as NotSaved. It takes part in the graph but is
      // not written unless a later step or request raises its mode.
      int position = facts->position
                         ? facts->position
                         : Append(target, NotSaved, VORUnicodeString(), VORUnicodeString(), -1);
      // The position may have just been created by Append, beyond the size the stamps had at the
      // start.
      if (static_cast<int>(stamp.size()) <= position) stamp.resize(position + 1, 0);
      if (stamp[position] == i) continue;
      stamp[position] = i;
      pointed.Append(position);
    }
  }
  return S_OK;
}

// The answer is kept per position, since one document can lie on many loops. Parts and shapes are
// tested before products and analyses, so a document that is both counts as the former.
int VORPdjDiscSaveManager::KindOf(int position) {
  if (static_cast<int>(_kinds.size()) <= position) _kinds.resize(position + 1, -1);
  signed char& kind = _kinds[position];
  if (kind < 0) {
    VORDocument* document = lDocs[position];
    if (!document)
      kind = kNullDocument;
    else if (document->IsAKindOf("VORPart") || document->IsAKindOf("VORShape"))
      kind = kPartOrShape;
    else if (document->IsAKindOf("VORProduct") || document->IsAKindOf("VORAnalysis"))
      kind = kProductOrAnalysis;
    else
      kind = 0;
  }
  return kind;
}

void VORPdjDiscSaveManager::RemoveOneLink(int i, int j) {
  VORRawCollint& pointed = _lPointedDocs[i];
  int at = pointed.Locate(j);
  if (at == 0) return;
  // The links behind the removed one move down by one place, and RemoveLoopsFrom depends on that
  // to go on. The pair is recorded at the same index in the two lists.
  pointed.RemovePosition(at);
  _lRemovedFrom.Append(i);
  _lRemovedTo.Append(j);
}

// The loop runs along the path from its entry `target` (0-based index on the
// path) to the path's end and back. The first link from a part (or shape) to
// a product (or analysis) along it goes; else the link that closed it.
int VORPdjDiscSaveManager::RemoveLoop(int target) {
  TraceScope scope("RemoveLoop");
  int last = static_cast<int>(_path.size()) - 1;
  // The default choice is the closing link, from the end of the path back to the entry. With path
  // 1, 2, 3 and a link from 3 to 2, target is 1 and the link 3 to 2 goes. If 2 is a part and 3 a
  // product, the test at k = 1 picks the link 2 to 3 instead and from becomes 1.
  int from = last, removed = _path[target];
  for (int k = target; k < last; ++k) {
    int a = KindOf(_path[k]), b = KindOf(_path[k + 1]);
    if (a == kNullDocument || b == kNullDocument) {
      Trace("VORPdjDiscSaveManager::RemoveLoop: INTERNAL ERROR");
      continue;
    }
    if (a == kPartOrShape && b == kProductOrAnalysis) {
      from = k;
      removed = _path[k + 1];
      break;
    }
  }
  RemoveOneLink(_path[from], removed);
  // With the link cut, the sort no longer guarantees that the renamed document is written before
  // the one that pointed at it. An early save makes its new file exist in time. A document that
  // loses several such links is listed several times.
  if (_lSaveModes[removed] == Renamed) _lPreSave.Append(removed);
  return from;
}

// A depth-first walk from start that removes one link of every loop it meets.
//
// After a removal, the walk goes on from the document that lost the link, at
// the link that followed the removed one: a walk started over from start would
// pass the same documents, all explored already, and arrive at the same point,
// so the removed links, the pre-save list and the order are the same.
HRESULT VORPdjDiscSaveManager::RemoveLoopsFrom(int start) {
  // Uses its own stacks instead of recursion, so long chains of documents do not deepen the call
  // stack. A document is in one of three states: untouched, on the path, or done.
  bool tracing = Tracing();
  // The walk from start itself is this step's; each document it goes on to
  // is a RemoveLoopsFrom of its own in the trace.
  auto push = [&](int position) {
    if (tracing && !_path.empty()) Trace("--> VORPdjDiscSaveManager::RemoveLoopsFrom");
    _path.push_back(position);
    _next.push_back(1);
    // Holds the place on the path counted from 1, so that 0 can mean not on the path. _path and
    // _next are pushed and popped together, and _next holds the link being explored, also counted
    // from 1.
    _pathIndex[position] = static_cast<int>(_path.size());
  };
  auto pop = [&](bool done) {
    int position = _path.back();
    _path.pop_back();
    _next.pop_back();
    _pathIndex[position] = 0;
    // Documents taken off the path without being done may still have unexplored links, so they
    // have to remain open to a later visit.
    if (done) {
      _isDone[position] = 1;
      _lDone.Append(position);
    }
    if (tracing && !_path.empty()) Trace("<-- VORPdjDiscSaveManager::RemoveLoopsFrom");
  };

  push(start);
  while (!_path.empty()) {
    int current = _path.back();
    int& next = _next.back();
    const VORRawCollint& pointed = _lPointedDocs[current];
    if (next > pointed.Size()) {
      pop(true);
      // The parent moves to its next link only here, when the child is finished. Until then its
      // index still names the link to the child, which is what the removal of that link needs.
      if (!_next.empty()) ++_next.back();
      continue;
    }
    int j = pointed[next];
    // Meeting a document that is on the path closes a loop; the subtraction turns its place into
    // the 0-based index RemoveLoop expects.
    if (_pathIndex[j]) {
      int from = RemoveLoop(_pathIndex[j] - 1);
      // The documents after the one that lost the link leave the path
      // unexplored; it goes on at the link that now sits where the removed
      // one was.
      while (static_cast<int>(_path.size()) - 1 > from)
        pop(false);
      continue;
    }
    if (_isDone[j]) {
      // A finished document cannot lead back to the path, so the link is kept and passed over.
      ++next;
      continue;
    }
    push(j);
  }
  return S_OK;
}

HRESULT VORPdjDiscSaveManager::RemoveLoopsAndBuildPreSaveList() {
  TraceScope scope("RemoveLoopsAndBuildPreSaveList");
  int n = lDocs.Size();
  // One extra element lets positions, which start at 1, be used as indexes directly.
  _isDone.assign(n + 1, 0);
  for (int position : _lDone)
    _isDone[position] = 1;
  _pathIndex.assign(n + 1, 0);
  _path.clear();
  _next.clear();
  // Each document serves as a start, because parts of the graph may not be reachable from the
  // first one.
  for (int i = 1; i <= n; ++i)
    if (!_isDone[i]) RemoveLoopsFrom(i);
  return S_OK;
}

// A document that points straight at a renamed one must record its new name.
// The links removed to break loops count too: the renamed document they
// pointed at is pre-saved, and the document that lost the link is saved in
// the order, after it.
HRESULT VORPdjDiscSaveManager::ForceSaveOfPointingsOfRenamed() {
  TraceScope scope("ForceSaveOfPointingsOfRenamed");
  for (int i = 1; i <= lDocs.Size(); ++i) {
    if (_lSaveModes[i] != NotSaved) continue;
    for (int j : _lPointedDocs[i])
      if (_lSaveModes[j] == Renamed) {
        _lSaveModes[i] = Saved;
        break;
      }
  }
  for (int k = 1; k <= _lRemovedFrom.Size(); ++k) {
    int from = _lRemovedFrom[k], to = _lRemovedTo[k];
    if (_lSaveModes[from] == NotSaved && _lSaveModes[to] == Renamed) _lSaveModes[from] = Saved;
  }
  return S_OK;
}

// A post-order of the graph: each document after the documents it points at,
// otherwise in position order.
void VORPdjDiscSaveManager::OrderDocAndPointed(int j) {
  if (_isOrdered[j]) return;
  bool tracing = Tracing();
  // _pathIndex marks the documents being ordered; loops are broken, so it only
  // guards against a graph changed behind the analysis.
  _path.assign(1, j);
  _next.assign(1, 1);
  _pathIndex[j] = 1;
  while (!_path.empty()) {
    int current = _path.back();
    int& next = _next.back();
    const VORRawCollint& pointed = _lPointedDocs[current];
    if (next <= pointed.Size()) {
      // The index is advanced before the push_back below, which may move the vector and leave the
      // reference dangling. Unlike in RemoveLoopsFrom it can advance at once, since no link is
      // removed here.
      int k = pointed[next++];
      if (_isOrdered[k] || _pathIndex[k]) continue;
      if (tracing) Trace("--> VORPdjDiscSaveManager::OrderDocAndPointed");
      _path.push_back(k);
      _next.push_back(1);
      _pathIndex[k] = 1;
      continue;
    }
    // All links of current have been followed, so what it points at is already in the list. With 1
    // pointing at 3 and 2, and 3 pointing at 2, the order becomes 2, 3, 1.
    _path.pop_back();
    _next.pop_back();
    _pathIndex[current] = 0;
    _isOrdered[current] = 1;
    _lOrdered.Append(current);
    if (tracing && !_path.empty()) Trace("<-- VORPdjDiscSaveManager::OrderDocAndPointed");
  }
}

HRESULT VORPdjDiscSaveManager::SortListOfDocsToBeSaved() {
  TraceScope scope("SortListOfDocsToBeSaved");
  int n = lDocs.Size();
  _isOrdered.assign(n + 1, 0);
  for (int position : _lOrdered)
    _isOrdered[position] = 1;
  _pathIndex.assign(n + 1, 0);
  // Ordering i itself orders what it points at first, then appends i.
  for (int i = 1; i <= n; ++i)
    OrderDocAndPointed(i);
  return S_OK;
}

// ---- saving -------------------------------------------------------------------------

HRESULT VORPdjDiscSaveManager::SaveOne(int position, int progressValue, const char* step,
                                       VORIProgressTaskUI* progress,
                                       VORUnicodeString& progressPrefix,
                                       VORListPtrVORDocument& saved, VORListPtrVORDocument& renamed,
                                       VORListPtrVORDocument& failed) {
  // Saves one document and sorts it into the caller's lists. A failure code is returned only if no
  // target path could be found; a save that fails is noted in the failed list and the answer is
  // still S_OK, so the rest of the work goes on.
  int mode = _lSaveModes[position];
  if (mode <= NotSaved) return S_OK;
  VORDocument* document = lDocs[position];
  if (!document) {
    Trace(std::string("--- VORPdjDiscSaveManager::") + step + ": INTERNAL ERROR");
    return S_OK;
  }

  VORUnicodeString target;
  HRESULT pathResult = S_OK;
  // A renamed document goes to its new name. Otherwise path kind 1 asks for the storage name,
  // where an empty one is a failure, and any other kind, such as the -1 of documents found through
  // links, asks for the physical path.
  if (mode == Renamed) {
    target = _lNewFileNames[position];
  } else if (_lPathKinds[position] == 1) {
    target = document->StorageName();
    if (target.IsEmpty()) pathResult = E_FAIL;
  } else {
    pathResult = VORPdjGetPhysicalPath(document, target);
  }
  if (FAILED(pathResult)) {
    failed.Append(document);
    return pathResult;
  }

  // Has to happen before SaveAs, so that the modifications taken over are part of what is written.
  VORIModifiedBySynchro_var synchro(document);
  if (synchro) {
    synchro->TakeOverSynchroModifications();
    document->SetDirty();
  }
  Trace("Saving newFileName=" + target.str());
  HRESULT result = VORDocumentServices::SaveAs(document, target, document->IsA(), 0);

  if (progress) {
    if (_lLabels.Size() >= position) {
      // Without a label from the client, the file name is shown. It is stored in the list, so a
      // second save of the same document finds it ready.
      if (_lLabels[position].IsEmpty()) {
        VORUnicodeString directory, fileName;
        VORSplitPath(target, directory, fileName);
        _lLabels[position] = fileName;
      }
      progress->SetComment(progressPrefix + _lLabels[position]);
    }
    progress->SetProgress(progressValue);
  }

  if (SUCCEEDED(result)) {
    saved.Append(document);
    // A renamed document that is both pre-saved and saved in order is appended here twice.
    if (mode == Renamed) renamed.Append(document);
  } else {
    failed.Append(document);
  }
  return S_OK;
}

HRESULT VORPdjDiscSaveManager::DoAllPreSave(VORIProgressTaskUI* progress,
                                            VORUnicodeString& progressPrefix,
                                            VORListPtrVORDocument& saved,
                                            VORListPtrVORDocument& renamed,
                                            VORListPtrVORDocument& failed) {
  TraceScope scope("DoAllPreSave");
  HRESULT result = S_OK;
  // The progress shows a document at its first place in the list.
  std::unordered_map<int, int> firstPlace;
  for (int k = 1; k <= _lPreSave.Size(); ++k) {
    int position = _lPreSave[k];
    // emplace leaves an existing entry alone, so the first place is kept: a list of 5, 7, 5 shows
    // progress 1, 2, 1.
    int place = firstPlace.emplace(position, k).first->second;
    HRESULT one =
        SaveOne(position, place, "DoAllPreSave", progress, progressPrefix, saved, renamed, failed);
    // A failure does not stop the loop; the last one met is what the caller gets.
    if (FAILED(one)) result = one;
  }
  return result;
}

HRESULT VORPdjDiscSaveManager::DoOrderedSave(VORIProgressTaskUI* progress,
                                             VORUnicodeString& progressPrefix,
                                             VORListPtrVORDocument& saved,
                                             VORListPtrVORDocument& renamed,
                                             VORListPtrVORDocument& failed) {
  TraceScope scope("DoOrderedSave");
  HRESULT result = S_OK;
  // The ordered list holds all documents, so those already pre-saved are written again here, each
  // after the documents its remaining links point at.
  for (int k = 1; k <= _lOrdered.Size(); ++k) {
    // Progress continues behind the pre-save list. With 2 pre-saves and 5 ordered documents the
    // range is 0 to 7, and this loop reports values from 3 to 7, leaving out the documents that
    // are not saved.
    HRESULT one = SaveOne(_lOrdered[k], _lPreSave.Size() + k, "DoOrderedSave", progress,
                          progressPrefix, saved, renamed, failed);
    if (FAILED(one)) result = one;
  }
  return result;
}

HRESULT VORPdjDiscSaveManager::DoSaveImpl(VORIProgressTaskUI* progress,
                                          VORUnicodeString& progressPrefix,
                                          VORListPtrVORDocument& saved,
                                          VORListPtrVORDocument& renamed,
                                          VORListPtrVORDocument& failed) {
  ReleaseHandedOut();
  // The documents this save lists stay alive for the caller once the stack
  // lets go of its own references.
  const int savedFrom = saved.Size(), renamedFrom = renamed.Size(), failedFrom = failed.Size();
  auto finish = [&] {
    HoldHandedOut(saved, savedFrom);
    HoldHandedOut(renamed, renamedFrom);
    HoldHandedOut(failed, failedFrom);
    RemoveAll();
  };
  TraceScope scope("DoSaveImpl");
  if (lDocs.Size() == 0) {
    scope.Close("<-- VORPdjDiscSaveManager::DoSaveImpl FAILED. Internal error 0");
    return S_OK;
  }
  HRESULT result = PerformAnalysis();
  if (FAILED(result)) {
    finish();
    scope.Close("<-- VORPdjDiscSaveManager::DoSaveImpl FAILED. Internal error 1");
    return result;
  }
  if (progress) progress->SetRange(0, _lPreSave.Size() + _lOrdered.Size());
  result = DoAllPreSave(progress, progressPrefix, saved, renamed, failed);
  if (FAILED(result)) {
    finish();
    scope.Close("<-- VORPdjDiscSaveManager::DoSaveImpl FAILED. Internal error 5");
    return result;
  }
  result = DoOrderedSave(progress, progressPrefix, saved, renamed, failed);
  finish();
  if (FAILED(result)) scope.Close("<-- VORPdjDiscSaveManager::DoSaveImpl FAILED. Internal error 1");
  return result;
}

// ---- housekeeping -----------------------------------------------------------------

void VORPdjDiscSaveManager::RemoveAll() {
  _analysed = 0;
  _stackedCount = 0;
  VORListPtrVORDocument held;
  // The documents are moved aside and released at the very end. Should a release destroy a
  // document and lead back into the manager, it finds all lists already empty and consistent.
  std::swap(held, lDocs);
  _lNewFileNames.RemoveAll();
  _lSaveModes.RemoveAll();
  _lLabels.RemoveAll();
  _lPathKinds.RemoveAll();
  _lPointedDocs.RemoveAll();
  _lPreSave.RemoveAll();
  _lDone.RemoveAll();
  _lOrdered.RemoveAll();
  _lRemovedFrom.RemoveAll();
  _lRemovedTo.RemoveAll();
  _documents.Clear();
  _graphSerial = 0;
  _isDone.clear();
  _isOrdered.clear();
  _pathIndex.clear();
  _kinds.clear();
  _path.clear();
  _next.clear();
  for (VORDocument* document : held)
    document->Release();
}

void VORPdjDiscSaveManager::HoldHandedOut(const VORListPtrVORDocument& list, int from) {
  for (int i = from + 1; i <= list.Size(); ++i) {
    VORDocument* document = list[i];
    if (!document || _lHandedOut.Locate(document) != 0) continue;
    document->AddRef();
    _lHandedOut.Append(document);
  }
}

void VORPdjDiscSaveManager::ReleaseHandedOut() {
  VORListPtrVORDocument held;
  std::swap(held, _lHandedOut);
  for (VORDocument* document : held)
    document->Release();
}

void VORPdjDiscSaveManager::DumpInternalLists(const char* title, bool pointed) {
  // Leaves before any physical path is looked up, so the dump costs next to nothing when no trace
  // is written.
  if (!Tracing()) return;
  if (!pointed) {
    Trace("'i' means: document has been stacked by the client application");
    Trace("'s' means: document has to be saved (it is 'dirty')");
    Trace("'r' means: document has been renamed");
  }
  Trace(title);
  static const char* const kMarks[] = {"  ", "s ", "r "};
  static const char* const kPointedMarks[] = {" :", "s:", "r:"};
  for (int i = 1; i <= lDocs.Size(); ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d", i);
    std::string line = number;
    line += i <= _stackedCount ? " i " : "   ";
    int mode = _lSaveModes[i];
    // A mode outside 0 to 2 is shown like 0, which keeps the index within both tables of marks.
    int mark = mode >= 0 && mode <= 2 ? mode : 0;
    // In this form a line shows the links by position: the stacked, renamed document 3 pointing at
    // 1 and 4 gives "   3 i r: 1 4".
    if (pointed) {
      line += kPointedMarks[mark];
      if (i <= _lPointedDocs.Size())
        for (int position : _lPointedDocs[i])
          line += " " + std::to_string(position);
    } else {
      line += kMarks[mark];
      VORUnicodeString path;
      if (SUCCEEDED(VORPdjGetPhysicalPath(lDocs[i], path)))
        line += path.str();
      else
        line += "### failed to retrieve physical path ###";
      if (!_lNewFileNames[i].IsEmpty()) line += "(new filename=" + _lNewFileNames[i].str() + ")";
    }
    Trace(line);
  }
  Trace(kSeparator);
}
