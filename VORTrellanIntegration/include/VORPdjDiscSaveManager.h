// Saving documents to disk in an order that respects their links.
//
// The PDM side stacks the documents it wants on disk (AddDoc), then saves them
// (DoSave). The manager adds every document the stacked ones point at, builds
// the graph of links between them, breaks its loops (preferably at a link
// from a part to a product), forces the save of the documents that point
// directly at a renamed one, and saves every document after the documents it
// points at, so that each records the new names of renamed documents.
//
//   VORPdjDiscSaveManager::AddDoc(document, 1);                  // save if dirty
//   VORPdjDiscSaveManager::AddDoc(part, 1, "/new/place/b.vorpart"); // rename
//   VORUnicodeString prefix = "Saving ";
//   VORListPtrVORDocument saved, renamed, failed;
//   VORPdjDiscSaveManager::DoSave(progress, prefix, saved, renamed, failed);
//
// DoSave empties the stack whatever its outcome. One instance serves the
// whole process; it lives from the first AddDoc until the application exits.
#pragma once

#include "VORAddressTable.h"
#include "VORExport.h"
#include "VORList.h"
#include "VORListValVORRawCollint.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <vector>

class VORDocument;
class VORIProgressTaskUI;

// What the analysis decided, for tools that show it before saving. Positions
// are 1-based indexes in documents.
struct VORPdjDiscSaveAnalysis {
  VORListPtrVORDocument documents; // the stacked ones first, then those added
  VORRawCollint saveModes;         // 0 not saved, 1 saved, 2 saved under a new name
  VORListValVORUnicodeString newFileNames;
  int stackedCount = 0;            // documents there before the analysis
  VORListValVORRawCollint pointed; // per document, the positions it points at, loops broken
  VORRawCollint removedFrom;       // the links removed to break loops, in the order removed:
  VORRawCollint removedTo;         //   from removedFrom[k] to removedTo[k]
  VORRawCollint preSave;           // renamed documents saved before all others
  VORRawCollint ordered;           // the save order
};

// Saves stacked documents in an order that respects their links.
class VOR_EXPORT VORPdjDiscSaveManager {
public:
  // Save modes.
  static constexpr int NotSaved = 0;
  static constexpr int Saved = 1;   // "s": dirty
  static constexpr int Renamed = 2; // "r": saved under a new file name

  // Stacks a document: to be saved under newFileName when that is not empty,
  // else to be saved when toSave is not 0, else only known. label is shown by
  // the progress (empty: the saved file's name). pathKind 1 saves under the
  // storage name, any other value under the physical path. A document stacked
  // again keeps the highest mode. 0x80004005 for a null document, or for a
  // second, different new file name of a document already renamed.
  static HRESULT AddDoc(VORDocument* document, int toSave,
                        const VORUnicodeString& newFileName = VORUnicodeString(),
                        const VORUnicodeString& label = VORUnicodeString(), int pathKind = 0);
  // Documents known but not to be saved that carry unsaved modifications are
  // to be saved. 0.
  static HRESULT ManageDirtyDocuments();
  // Makes the analysis (kept for a following DoSave) and appends every document
  // with its mode and new file name. 0 (also with nothing stacked).
  static HRESULT StackedDocuments(VORListPtrVORDocument& documents, VORRawCollint& saveModes,
                                  VORListValVORUnicodeString& newFileNames);
  // Saves the stacked documents in order (progress may be null) and empties the
  // stack. Each document that cannot be saved goes to failed and the others
  // are still saved; 0 unless a target path could not be determined (then the
  // code of the last such failure). A document unloaded since it was stacked
  // fails. The manager keeps every document it lists in saved, renamed and
  // failed alive until the next AddDoc or DoSave (or the application's exit),
  // so the lists can be read until then even when the session has let go of
  // a document; keep a handle on a document to use it longer.
  static HRESULT DoSave(VORIProgressTaskUI* progress, VORUnicodeString& progressPrefix,
                        VORListPtrVORDocument& saved, VORListPtrVORDocument& renamed,
                        VORListPtrVORDocument& failed);
  // Makes the analysis (kept, like StackedDocuments) and answers it whole.
  // 0; S_FALSE and an empty analysis when nothing is stacked.
  static HRESULT StackedAnalysis(VORPdjDiscSaveAnalysis& analysis);

  VORPdjDiscSaveManager();
  VORPdjDiscSaveManager(const VORPdjDiscSaveManager& other);
  VORPdjDiscSaveManager& operator=(const VORPdjDiscSaveManager& other);
  virtual ~VORPdjDiscSaveManager();

private:
  friend class VORPdjDiscSaveManagerProbe; // times and inspects single steps
  friend struct VORPdjDiscSaveManagerLifetime;

  HRESULT AddDocImpl(VORDocument* document, int toSave, const VORUnicodeString& newFileName,
                     const VORUnicodeString& label, int pathKind);
  HRESULT ManageDirtyDocumentsImpl();
  HRESULT StackedDocumentsImpl(VORListPtrVORDocument& documents, VORRawCollint& saveModes,
                               VORListValVORUnicodeString& newFileNames);
  HRESULT DoSaveImpl(VORIProgressTaskUI* progress, VORUnicodeString& progressPrefix,
                     VORListPtrVORDocument& saved, VORListPtrVORDocument& renamed,
                     VORListPtrVORDocument& failed);
  HRESULT PerformAnalysis();
  HRESULT BuildGraphOfLinks();
  HRESULT RemoveLoopsAndBuildPreSaveList();
  HRESULT RemoveLoopsFrom(int j);
  // Removes one link of the loop that closes at path[target]; answers the stack
  // index of the document that lost it.
  int RemoveLoop(int target);
  void RemoveOneLink(int i, int j);
  HRESULT ForceSaveOfPointingsOfRenamed();
  HRESULT SortListOfDocsToBeSaved();
  void OrderDocAndPointed(int j);
  HRESULT DoAllPreSave(VORIProgressTaskUI* progress, VORUnicodeString& progressPrefix,
                       VORListPtrVORDocument& saved, VORListPtrVORDocument& renamed,
                       VORListPtrVORDocument& failed);
  HRESULT DoOrderedSave(VORIProgressTaskUI* progress, VORUnicodeString& progressPrefix,
                        VORListPtrVORDocument& saved, VORListPtrVORDocument& renamed,
                        VORListPtrVORDocument& failed);
  HRESULT SaveOne(int position, int progressValue, const char* step, VORIProgressTaskUI* progress,
                  VORUnicodeString& progressPrefix, VORListPtrVORDocument& saved,
                  VORListPtrVORDocument& renamed, VORListPtrVORDocument& failed);
  void RemoveAll();
  // The documents handed out by the last DoSave, held until the next AddDoc or
  // DoSave.
  void HoldHandedOut(const VORListPtrVORDocument& list, int from);
  void ReleaseHandedOut();
  void DumpInternalLists(const char* title, bool pointed);
  int Append(VORDocument* document, int mode, const VORUnicodeString& newFileName,
             const VORUnicodeString& label, int pathKind);
  // Kind of the document at a position, for the choice of the link to remove.
  int KindOf(int position);

  static int OnExit();

  static VORPdjDiscSaveManager* _theUniqueInstance;

  int _analysed = 0;
  int _stackedCount = 0;
  VORListPtrVORDocument lDocs;
  VORListValVORUnicodeString _lNewFileNames;
  VORRawCollint _lSaveModes;
  VORListValVORUnicodeString _lLabels;
  VORRawCollint _lPathKinds;
  VORListValVORRawCollint _lPointedDocs;
  VORRawCollint _lPreSave;
  VORRawCollint _lDone;
  VORRawCollint _lOrdered;
  VORRawCollint _lRemovedFrom, _lRemovedTo;
  VORListPtrVORDocument _lHandedOut; // one reference each

  // Documents by address in one flat table: the position of each listed
  // document and, while a graph is built, whether it may be managed by the
  // PDM. One look at one slot answers both, with no node to allocate or to
  // follow.
  struct DocumentFacts {
    int position = 0; // 0: not in the lists
    int judged = 0;   // the graph it was judged in: +serial valid, -serial not valid
  };
  // The position of a document in the lists, 0 when it is not there.
  int PositionOf(const VORDocument* document) const;

  // Indexes beside the lists, so that no lookup searches them.
  VORAddressTable<VORDocument, DocumentFacts> _documents;
  int _graphSerial = 0;
  std::vector<char> _isDone, _isOrdered; // by position
  std::vector<int> _pathIndex;           // by position: 1-based index on the path, 0 when off it
  std::vector<signed char> _kinds;       // by position: KindOf's answer, -1 until asked
  std::vector<int> _path, _next;         // the walk's path and, per entry, the next link to follow
  std::vector<VORDocument*> _targets;    // BuildGraphOfLinks: the documents one document points at
};
