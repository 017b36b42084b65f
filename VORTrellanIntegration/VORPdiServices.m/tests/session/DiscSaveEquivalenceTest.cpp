// The manager's analysis against a plain reading of the save algorithm: linear
// searches in the lists, a recursive walk that starts over from its first
// document after every removed link, on a few hundred random link graphs.
// Both must give the same positions, modes, links left and removed, pre-save
// list and order.
#include "DiscSaveTestSupport.h"

#include "VORLoadHooks.h"
#include "VORPdiIsDocValidForTrellan.h"
#include "VORPdiServicesLoad.h"
#include "VORSession.h"

#include <random>

namespace {

// The algorithm as written, kept deliberately naive.
class PlainDiscSave {
public:
  // Position i, counted from 1, means the same document in docs, modes, names and pointed. The
  // lists of integers below hold such positions and not documents.
  VORListPtrVORDocument docs;
  VORRawCollint modes;
  VORListValVORUnicodeString names;
  VORListValVORRawCollint pointed;
  VORRawCollint preSave, done, ordered, removedFrom, removedTo;
  int stacked = 0;

  HRESULT Add(VORDocument* document, int toSave, const VORUnicodeString& newName) {
    if (!document) return E_FAIL;
    // A new file name gives mode 2 whatever toSave says; otherwise a document is to be saved (1)
    // or merely known (0).
    int mode = !newName.IsEmpty() ? 2 : (toSave ? 1 : 0);
    int at = docs.Locate(document);
    if (at == 0) {
      docs.Append(document);
      modes.Append(mode);
      names.Append(newName);
      return S_OK;
    }
    // A second, different new name is refused before anything is changed, so the first name stays.
    // Below, a mode can rise but never fall: known and then renamed ends at 2, renamed and then
    // dirty stays at 2 with its name.
    if (mode == 2 && modes[at] == 2 && newName != names[at]) return E_FAIL;
    if (mode > modes[at]) {
      modes[at] = mode;
      names[at] = newName;
    }
    return S_OK;
  }
  void ManageDirty() {
    for (int i = 1; i <= docs.Size(); ++i)
      if (modes[i] == 0 && docs[i] && !docs[i]->IsNull() && docs[i]->IsModifiedInMemory())
        modes[i] = 1;
  }
  void Analyse() {
    // Counted before BuildGraph appends the targets it finds. ForceSaves needs the removed links
    // that RemoveLoops records, and Sort needs a graph whose loops are gone, so the four steps
    // cannot change places.
    stacked = docs.Size();
    BuildGraph();
    RemoveLoops();
    ForceSaves();
    Sort();
  }

private:
  void BuildGraph() {
    // docs.Size() is read again on each pass, so a target appended here gets its own pass later
    // and the whole reachable graph is collected.
    for (int i = 1; i <= docs.Size(); ++i) {
      pointed.Append(VORRawCollint());
      VORDocument* document = docs[i];
      if (!document || document->IsNull()) continue;
      VORListPtrVORDocument targets = document->IsPointingAt();
      for (int k = 1; k <= targets.Size(); ++k) {
        VORDocument* p = targets[k];
        if (!p || p == document || p->IsNull() || FAILED(VORPdiIsDocValidForTrellan(p))) continue;
        if (docs.Locate(p) == 0) {
          docs.Append(p);
          modes.Append(0);
          names.Append(VORUnicodeString());
        }
        int position = docs.Locate(p);
        // Several links to one target count as one, which lets RemoveLoop cut the connection by
        // removing a single entry.
        if (pointed[i].Locate(position) == 0) pointed[i].Append(position);
      }
    }
  }
  void RemoveLoops() {
    int n = docs.Size();
    for (int i = 1; i <= n; ++i) {
    restart:
      // done outlives an analysis, so a second one walks just the documents added since. After a
      // removed link the jump lands here with a new path, while documents already finished stay
      // finished.
      if (done.Locate(i)) continue;
      VORRawCollint path;
      path.Append(i);
      for (int k = 1; k <= pointed[i].Size(); ++k) {
        int j = pointed[i][k];
        if (path.Locate(j)) {
          RemoveLoop(path, j);
          goto restart;
        }
        if (RemoveLoopsFrom(j, path) == 99) goto restart;
      }
      path.RemovePosition(path.Locate(i));
      done.Append(i);
    }
  }
  // Walks depth first from j, with path holding the documents from the start down to here. The
  // result 99 says that a link was removed; path is then left as it is, since the caller drops it
  // and starts over.
  int RemoveLoopsFrom(int j, VORRawCollint& path) {
    if (done.Locate(j)) return 0;
    path.Append(j);
    for (int x = 1; x <= pointed[j].Size(); ++x) {
      int k = pointed[j][x];
      if (path.Locate(k)) {
        RemoveLoop(path, k);
        return 99;
      }
      if (RemoveLoopsFrom(k, path) == 99) return 99;
    }
    path.RemovePosition(path.Size());
    done.Append(j);
    return 0;
  }
  // The link that closes the loop is the default choice, but the first link on the path from a
  // part or shape to a product or analysis is taken instead. For the path a, b, p, c with c
  // pointing at a, where p is a part and c a product, p to c goes and c to a stays.
  void RemoveLoop(const VORRawCollint& path, int target) {
    int from = path[path.Size()], removed = target;
    for (int x = path.Locate(target); x < path.Size(); ++x) {
      VORDocument* a = docs[path[x]];
      VORDocument* b = docs[path[x + 1]];
      if ((a->IsAKindOf("VORPart") || a->IsAKindOf("VORShape")) &&
          (b->IsAKindOf("VORProduct") || b->IsAKindOf("VORAnalysis"))) {
        from = path[x];
        removed = path[x + 1];
        break;
      }
    }
    int at = pointed[from].Locate(removed);
    if (at) {
      pointed[from].RemovePosition(at);
      removedFrom.Append(from);
      removedTo.Append(removed);
    }
    // A renamed document that lost an incoming link goes to the pre-save list, because the
    // document at the other end can no longer wait for it in the order.
    if (modes[removed] == 2) preSave.Append(removed);
  }
  void ForceSaves() {
    // Raises mode 0 to 1 and looks for mode 2 only, so a forced document does not force those that
    // point at it, and the order of the positions has no influence.
    for (int i = 1; i <= docs.Size(); ++i) {
      if (modes[i] != 0) continue;
      for (int j : pointed[i])
        if (modes[j] == 2) {
          modes[i] = 1;
          break;
        }
    }
    // A link removed to break a loop still points at its target.
    for (int k = 1; k <= removedFrom.Size(); ++k)
      if (modes[removedFrom[k]] == 0 && modes[removedTo[k]] == 2) modes[removedFrom[k]] = 1;
  }
  void Sort() {
    for (int i = 1; i <= docs.Size(); ++i) {
      if (ordered.Locate(i)) continue;
      for (int j : pointed[i])
        Order(j);
      ordered.Append(i);
    }
  }
  // Appends a document after all it points at. A loop among documents not yet ordered would
  // recurse without end, which is why RemoveLoops runs before Sort.
  void Order(int j) {
    if (ordered.Locate(j)) return;
    for (int k : pointed[j])
      Order(k);
    ordered.Append(j);
  }
};

// Mixing parts, products and drawings gives loops with a part-to-product link and loops without
// one, so both choices in RemoveLoop come up.
const char* const kExtensions[] = {".vorpart", ".vorproduct", ".vordrawing"};

class DiscSaveEquivalenceTest : public DiscSaveTest {
protected:
  // Fresh host and library for each graph.
  static void Reload() {
    VORPdiServicesUnload();
    VORPlatformUnload();
    ASSERT_EQ(VORPlatformLoad(), S_OK);
    ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  }
  // Counts graphs, not links: a graph with three removed links adds 1 to loops.
  struct Tally {
    int loops = 0, preSaved = 0, reanalysed = 0;
  };
  // One random graph of n documents in folder, analysed by both sides.
  void CompareOnRandomGraph(std::mt19937& random, const std::string& folder, int n, Tally& tally) {
    // Returns 0 to m - 1. All draws come from one seeded generator, so an additional draw anywhere
    // changes each graph that follows.
    auto below = [&](int m) { return static_cast<int>(random() % static_cast<unsigned>(m)); };
    std::vector<std::string> files;
    for (int d = 0; d < n; ++d)
      files.push_back(folder + "d" + std::to_string(d) + kExtensions[below(3)]);
    // Links: a few per document, self-links and repeats included; dense
    // graphs now and then.
    int density = below(4) == 0 ? 5 : 2;
    for (int d = 0; d < n; ++d) {
      std::vector<std::string> targets;
      int links = below(density + 1);
      for (int l = 0; l < links; ++l)
        targets.push_back(VORGetFileName(files[below(n)]).str());
      Doc(files[d], targets);
    }
    std::vector<VORDocument*> documents;
    for (const std::string& file : files)
      documents.push_back(Open(file));
    for (VORDocument* document : documents)
      if (below(5) == 0) document->SetModifiedInMemory(true);

    // The same stacking on both sides: some documents stacked, in random
    // order, a few renamed, some twice.
    PlainDiscSave plain;
    auto stack = [&](int d) {
      int kind = below(4);
      VORUnicodeString newName;
      // The new name depends on the folder and on d alone, so a document stacked twice as renamed
      // gets the same name both times and no refusal is expected.
      if (kind == 3)
        newName = Ws().Path(folder + "renamed" + std::to_string(d) + "_" +
                            files[d].substr(folder.size()));
      int toSave = kind >= 1 ? 1 : 0;
      HRESULT expected = plain.Add(documents[d], toSave, newName);
      EXPECT_EQ(VORPdjDiscSaveManager::AddDoc(documents[d], toSave, newName), expected);
    };
    // At least one call is made, since an analysis of an empty stack answers S_FALSE and not the
    // S_OK that compare asserts.
    int stackedCount = 1 + below(n);
    for (int s = 0; s < stackedCount; ++s)
      stack(below(n));
    bool dirty = below(2) == 0;
    if (dirty) {
      plain.ManageDirty();
      VORPdjDiscSaveManager::ManageDirtyDocuments();
    }

    // Asks the manager for its analysis and holds it against the lists of plain, which must have
    // been analysed already. The sizes are asserted first because the loop indexes both sides by
    // position.
    auto compare = [&](const char* when) {
      SCOPED_TRACE(when);
      VORPdjDiscSaveAnalysis ours;
      ASSERT_EQ(VORPdjDiscSaveManager::StackedAnalysis(ours), S_OK);
      ASSERT_EQ(ours.documents.Size(), plain.docs.Size());
      for (int i = 1; i <= plain.docs.Size(); ++i) {
        EXPECT_EQ(ours.documents[i], plain.docs[i]) << "position " << i;
        EXPECT_EQ(ours.pointed[i], plain.pointed[i]) << "position " << i;
      }
      EXPECT_EQ(ours.saveModes, plain.modes);
      EXPECT_EQ(ours.newFileNames, plain.names);
      EXPECT_EQ(ours.stackedCount, plain.stacked);
      EXPECT_EQ(ours.removedFrom, plain.removedFrom);
      EXPECT_EQ(ours.removedTo, plain.removedTo);
      EXPECT_EQ(ours.preSave, plain.preSave);
      EXPECT_EQ(ours.ordered, plain.ordered);
      // StackedDocuments reports the same lists.
      VORListPtrVORDocument reported;
      VORRawCollint modes;
      VORListValVORUnicodeString names;
      ASSERT_EQ(VORPdjDiscSaveManager::StackedDocuments(reported, modes, names), S_OK);
      EXPECT_EQ(reported, plain.docs);
      EXPECT_EQ(modes, plain.modes);
    };
    plain.Analyse();
    compare("first analysis");
    tally.loops += plain.removedFrom.Size() > 0;
    // Stacking after an analysis: the next one goes on from the lists as
    // they stand.
    if (below(3) == 0) {
      // One document, new or already in the lists, is stacked on both sides and analysed again.
      // This checks that earlier positions, removed links and order are kept and extended.
      ++tally.reanalysed;
      stack(below(n));
      plain.Analyse();
      compare("second analysis");
    }
    tally.preSaved += plain.preSave.Size() > 0;
  }
};

TEST_F(DiscSaveEquivalenceTest, TheFastAnalysisGivesTheResultsOfThePlainOne) {
  std::mt19937 random(20261224);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int graphs = 300;
  Tally tally;
  for (int g = 0; g < graphs; ++g) {
    SCOPED_TRACE("graph " + std::to_string(g));
    Reload();
    std::string folder = "g" + std::to_string(g) + "/";
    int n = 1 + below(12);
    CompareOnRandomGraph(random, folder, n, tally);
    // Stops at the first graph that differs; the trace set above then names it, and later graphs
    // do not bury it.
    if (HasFatalFailure() || HasFailure()) break;
  }
  // The random graphs did exercise what they are for.
  EXPECT_GT(tally.loops, graphs / 4);
  // With 300 graphs the three limits are 75, 15 and 60. They guard against a change of the
  // generator that would leave the comparison passing on graphs without loops, pre-saves or second
  // analyses.
  EXPECT_GT(tally.preSaved, graphs / 20);
  EXPECT_GT(tally.reanalysed, graphs / 5);
}

// Graphs of a few hundred documents: the manager's tables grow several times
// during one analysis.
TEST_F(DiscSaveEquivalenceTest, LargerGraphsGiveTheResultsOfThePlainOneToo) {
  std::mt19937 random(20261225);
  Tally tally;
  for (int g = 0; g < 6; ++g) {
    SCOPED_TRACE("graph " + std::to_string(g));
    Reload();
    // The six graphs have 100, 150 and so on up to 350 documents.
    CompareOnRandomGraph(random, "big" + std::to_string(g) + "/", 100 + 50 * g, tally);
    if (HasFatalFailure() || HasFailure()) break;
  }
  EXPECT_GT(tally.loops, 3);
}

} // namespace
