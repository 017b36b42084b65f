// The ordered disc save: stacking, the analysis (graph, loops, forced saves,
// order), saving with progress and the three result lists, the trace dump and
// the manager's lifetime.
#include "DiscSaveTestSupport.h"

#include "VORCallOnExit.h"
#include "VORDocumentServices.h"
#include "VOREDBItemIntAdapter.h"
#include "VORIModifiedBySynchro.h"
#include "VORLoadHooks.h"
#include "VOROmbWDocServices.h"
#include "VORPdiServicesLoad.h"
#include "VORProgressTaskUI.h"
#include "VORSession.h"
#include "VORTrace.h"

#include <filesystem>
#include <functional>

namespace {

using Strings = std::vector<std::string>;

HRESULT Save(VORListPtrVORDocument& saved, VORListPtrVORDocument& renamed,
             VORListPtrVORDocument& failed, VORIProgressTaskUI* progress = nullptr) {
  VORUnicodeString prefix = "Saving ";
  return VORPdjDiscSaveManager::DoSave(progress, prefix, saved, renamed, failed);
}

// ---- stacking --------------------------------------------------------------------

struct StackCase {
  const char* name;
  // Calls of AddDoc on the same document: toSave, new file name.
  std::vector<std::pair<int, std::string>> calls;
  // One expected result for each call, at the same index. The mode and name below are what is left
  // after the last call.
  std::vector<HRESULT> results;
  int mode;
  std::string newFileName;
};

class DiscSaveStackTest : public DiscSaveTest, public ::testing::WithParamInterface<StackCase> {};

TEST_P(DiscSaveStackTest, TheHighestModeWinsAndASecondNewNameIsRefused) {
  const StackCase& c = GetParam();
  Doc("a.vorpart");
  VORDocument* a = Open("a.vorpart");
  for (size_t k = 0; k < c.calls.size(); ++k)
    EXPECT_EQ(VORPdjDiscSaveManager::AddDoc(a, c.calls[k].first, c.calls[k].second), c.results[k])
        << "call " << k;
  VORListPtrVORDocument documents;
  VORRawCollint modes;
  VORListValVORUnicodeString names;
  ASSERT_EQ(VORPdjDiscSaveManager::StackedDocuments(documents, modes, names), S_OK);
  // One entry is expected, however many calls were made for the document.
  ASSERT_EQ(documents.Size(), 1);
  EXPECT_EQ(modes[1], c.mode);
  EXPECT_EQ(names[1].str(), c.newFileName);
}

// In TwoNames the second call fails and the first name survives, and in RenamedThenDirty the later
// mode 1 neither lowers mode 2 nor clears the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscSaveStackTest,
    ::testing::Values(
        StackCase{"Known", {{0, ""}}, {S_OK}, 0, ""}, StackCase{"Dirty", {{1, ""}}, {S_OK}, 1, ""},
        StackCase{"KnownThenDirty", {{0, ""}, {1, ""}}, {S_OK, S_OK}, 1, ""},
        StackCase{
            "DirtyThenRenamed", {{1, ""}, {0, "/x/b.vorpart"}}, {S_OK, S_OK}, 2, "/x/b.vorpart"},
        StackCase{
            "RenamedThenDirty", {{0, "/x/b.vorpart"}, {1, ""}}, {S_OK, S_OK}, 2, "/x/b.vorpart"},
        StackCase{"SameNameTwice",
                  {{1, "/x/b.vorpart"}, {1, "/x/b.vorpart"}},
                  {S_OK, S_OK},
                  2,
                  "/x/b.vorpart"},
        StackCase{"TwoNames",
                  {{1, "/x/b.vorpart"}, {1, "/x/c.vorpart"}},
                  {S_OK, E_FAIL},
                  2,
                  "/x/b.vorpart"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiscSaveTest, ANullDocumentIsRefusedAndNothingStackedSavesNothing) {
  VORListPtrVORDocument saved, renamed, failed, documents;
  VORRawCollint modes;
  VORListValVORUnicodeString names;
  // No instance yet.
  EXPECT_EQ(VORPdjDiscSaveManager::ManageDirtyDocuments(), S_OK);
  // Asking for the lists before anything was stacked succeeds and gives empty ones; these calls
  // run before the capture starts, so the traces checked below come from the second half alone.
  EXPECT_EQ(VORPdjDiscSaveManager::StackedDocuments(documents, modes, names), S_OK);
  EXPECT_EQ(Save(saved, renamed, failed), S_OK);
  // An instance holding nothing.
  std::string traces;
  VORTrace::SetCaptureSink(&traces);
  // The refused call still brings the instance into being, which is what makes the lines of the
  // Impl methods appear in the traces of the calls after it.
  EXPECT_EQ(VORPdjDiscSaveManager::AddDoc(nullptr, 1), E_FAIL);
  EXPECT_EQ(VORPdjDiscSaveManager::StackedDocuments(documents, modes, names), S_OK);
  EXPECT_EQ(Save(saved, renamed, failed), S_OK);
  VORTrace::SetCaptureSink(nullptr);
  EXPECT_EQ(documents.Size() + saved.Size() + renamed.Size() + failed.Size(), 0);
  for (const char* line :
       {"VORPdj_DSM: <-- VORPdjDiscSaveManager::AddDocImpl FAILED. Internal error (given doc is "
        "null)\n",
        "VORPdj_DSM: <-- VORPdjDiscSaveManager::StackedDocumentsImpl. NO DOC !!!\n",
        "VORPdj_DSM: <-- VORPdjDiscSaveManager::DoSaveImpl FAILED. Internal error 0\n"})
    EXPECT_NE(traces.find(line), std::string::npos) << line;
}

TEST_F(DiscSaveTest, ModifiedDocumentsThatAreOnlyKnownAreToBeSaved) {
  Doc("top.vorproduct", {"a.vorpart", "b.vorpart"});
  Doc("a.vorpart");
  Doc("b.vorpart");
  VORDocument* top = Open("top.vorproduct");
  Open("a.vorpart");
  Open("b.vorpart");
  D("b.vorpart")->SetModifiedInMemory(true);
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(top, 0), S_OK);
  // The analysis adds a and b to the lists as targets of top. Without it ManageDirtyDocuments
  // would find top alone and the modified b would not be there to be raised.
  VORPdjDiscSaveAnalysis analysis;
  ASSERT_EQ(VORPdjDiscSaveManager::StackedAnalysis(analysis), S_OK);
  ASSERT_EQ(VORPdjDiscSaveManager::ManageDirtyDocuments(), S_OK);
  VORListPtrVORDocument documents;
  VORRawCollint modes;
  VORListValVORUnicodeString names;
  ASSERT_EQ(VORPdjDiscSaveManager::StackedDocuments(documents, modes, names), S_OK);
  EXPECT_EQ(Names(documents), (Strings{"top.vorproduct", "a.vorpart", "b.vorpart"}));
  // The stacked document comes first, followed by its targets in the order of its links. Of the
  // three, only b is modified in memory, so only its mode goes from 0 to 1.
  EXPECT_EQ(modes, (VORRawCollint{0, 0, 1}));
}

// ---- analysis ----------------------------------------------------------------------

struct LoopCase {
  const char* name;
  std::vector<std::pair<std::string, std::vector<std::string>>> documents; // name, targets
  Strings stacked; // stacked in this order, to be saved; "=" renames
  Strings removed; // links removed to break loops
  Strings preSave; // pre-save list
  Strings ordered; // the order
  Strings modes;   // "name=mode" of documents whose mode the analysis changed
};

class DiscSaveLoopTest : public DiscSaveTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(DiscSaveLoopTest, LoopsAreBrokenAtTheRightLinkAndTheOrderFollowsTheLinks) {
  const LoopCase& c = GetParam();
  // All files are written before the first one is opened, since in a loop each document names one
  // that would otherwise not exist yet.
  for (const auto& [name, targets] : c.documents)
    Doc(name, targets);
  for (const auto& [name, targets] : c.documents)
    Open(name);
  for (const std::string& entry : c.stacked) {
    // A leading "=" is cut off to find the document and turns the call into a rename; the new name
    // only has to differ from the old one, as nothing is saved here.
    bool rename = entry.starts_with("=");
    std::string name = rename ? entry.substr(1) : entry;
    std::string newName = rename ? Ws().Path("renamed_" + name) : "";
    ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D(name), 1, newName), S_OK);
  }
  VORPdjDiscSaveAnalysis analysis;
  ASSERT_EQ(VORPdjDiscSaveManager::StackedAnalysis(analysis), S_OK);
  EXPECT_EQ(Removed(analysis), c.removed);
  EXPECT_EQ(At(analysis, analysis.preSave), c.preSave);
  EXPECT_EQ(At(analysis, analysis.ordered), c.ordered);
  for (const std::string& entry : c.modes) {
    std::string name = entry.substr(0, entry.find('='));
    int position = analysis.documents.Locate(D(name));
    // Locate gives 0 for a document that is not in the list, and 0 is not a valid position for
    // saveModes.
    ASSERT_GT(position, 0) << name;
    EXPECT_EQ(analysis.saveModes[position], std::stoi(entry.substr(entry.find('=') + 1))) << name;
  }
}

// RenamedPartInLoop, traced: p is stacked first and leads to d, then to a, and a points back at p.
// Neither p to d nor d to a runs from a part to a product, so the closing link a to p goes. Its
// target p is renamed and so is pre-saved, and the order becomes a, d, p.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscSaveLoopTest,
    ::testing::Values(
        // A product and the part designed in it: the part's link to the product
        // goes, whichever is stacked first.
        LoopCase{"ProductFirst",
                 {{"top.vorproduct", {"p.vorpart"}}, {"p.vorpart", {"top.vorproduct"}}},
                 {"top.vorproduct", "p.vorpart"},
                 {"p.vorpart>top.vorproduct"},
                 {},
                 {"p.vorpart", "top.vorproduct"},
                 {}},
        LoopCase{"PartFirst",
                 {{"top.vorproduct", {"p.vorpart"}}, {"p.vorpart", {"top.vorproduct"}}},
                 {"p.vorpart", "top.vorproduct"},
                 {"p.vorpart>top.vorproduct"},
                 {},
                 {"p.vorpart", "top.vorproduct"},
                 {}},
        // No part in the loop: the link that closed it goes.
        LoopCase{"TwoProducts",
                 {{"a.vorproduct", {"b.vorproduct"}}, {"b.vorproduct", {"a.vorproduct"}}},
                 {"a.vorproduct", "b.vorproduct"},
                 {"b.vorproduct>a.vorproduct"},
                 {},
                 {"b.vorproduct", "a.vorproduct"},
                 {}},
        // The part-to-product link deep in a longer loop is preferred to the
        // closing link.
        LoopCase{"LongLoop",
                 {{"a.vorproduct", {"b.vorproduct"}},
                  {"b.vorproduct", {"p.vorpart"}},
                  {"p.vorpart", {"c.vorproduct"}},
                  {"c.vorproduct", {"a.vorproduct"}}},
                 {"a.vorproduct"},
                 {"p.vorpart>c.vorproduct"},
                 {},
                 {"p.vorpart", "b.vorproduct", "a.vorproduct", "c.vorproduct"},
                 {"c.vorproduct=0"}},
        // A renamed part whose incoming link closes the loop: it is saved before
        // everything else.
        LoopCase{"RenamedPartInLoop",
                 {{"a.vorproduct", {"p.vorpart"}},
                  {"p.vorpart", {"d.vordrawing"}},
                  {"d.vordrawing", {"a.vorproduct"}}},
                 {"=p.vorpart", "a.vorproduct"},
                 {"a.vorproduct>p.vorpart"},
                 {"p.vorpart"},
                 {"a.vorproduct", "d.vordrawing", "p.vorpart"},
                 {"d.vordrawing=0"}},
        // Only documents of mode 0 that point straight at a renamed one are
        // forced.
        LoopCase{"ForcedSaves",
                 {{"top.vorproduct", {"sub.vorproduct"}},
                  {"sub.vorproduct", {"p.vorpart"}},
                  {"d.vordrawing", {"p.vorpart"}},
                  {"p.vorpart", {}}},
                 {"top.vorproduct", "=p.vorpart", "d.vordrawing"},
                 {},
                 {},
                 {"p.vorpart", "sub.vorproduct", "top.vorproduct", "d.vordrawing"},
                 {"top.vorproduct=1", "sub.vorproduct=1", "p.vorpart=2"}},
        // A part whose link to a renamed product was the one removed to break
        // the loop still points at it: it is saved, after the pre-save.
        LoopCase{"RemovedLinkToRenamed",
                 {{"top.vorproduct", {"p.vorpart"}}, {"p.vorpart", {"top.vorproduct"}}},
                 {"=top.vorproduct"},
                 {"p.vorpart>top.vorproduct"},
                 {"top.vorproduct"},
                 {"p.vorpart", "top.vorproduct"},
                 {"p.vorpart=1", "top.vorproduct=2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiscSaveTest, AnAnalysisIsKeptUntilTheSaveAndNewDocumentsArePlacedAfterTheOldOnes) {
  Doc("top.vorproduct", {"a.vorpart"});
  Doc("a.vorpart");
  Doc("other.vorproduct", {"b.vorpart", "a.vorpart"});
  Doc("b.vorpart");
  for (const char* name : {"top.vorproduct", "a.vorpart", "other.vorproduct", "b.vorpart"})
    Open(name);
  std::string traces;
  VORTrace::SetCaptureSink(&traces);
  // Only top is stacked; a is found by the analysis and takes the second position with mode 0.
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("top.vorproduct"), 1), S_OK);
  VORPdjDiscSaveAnalysis first, second;
  ASSERT_EQ(VORPdjDiscSaveManager::StackedAnalysis(first), S_OK);
  EXPECT_EQ(At(first, first.ordered), (Strings{"a.vorpart", "top.vorproduct"}));
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("other.vorproduct"), 1), S_OK);
  ASSERT_EQ(VORPdjDiscSaveManager::StackedAnalysis(second), S_OK);
  // The first two names keep their places and the new documents follow, b before other because
  // other points at it. Since a is already ordered, it is not listed again.
  EXPECT_EQ(At(second, second.ordered),
            (Strings{"a.vorpart", "top.vorproduct", "b.vorpart", "other.vorproduct"}));
  // The count includes what the first analysis had added: top, a and then other. The fourth
  // document, b, is found by the second analysis and does not count.
  EXPECT_EQ(second.stackedCount, 3);

  VORListPtrVORDocument saved, renamed, failed;
  ASSERT_EQ(Save(saved, renamed, failed), S_OK);
  VORTrace::SetCaptureSink(nullptr);
  // The parts a and b have mode 0 and point at nothing renamed, so they take part in the order but
  // are not written.
  EXPECT_EQ(Names(saved), (Strings{"top.vorproduct", "other.vorproduct"}));
  // Two analyses for three requests: the save used the second.
  size_t graphs = 0;
  // Moves on by one character after each match, so the search finds the next occurrence and not
  // the same one again.
  for (size_t at = 0;
       (at = traces.find("--> VORPdjDiscSaveManager::BuildGraphOfLinks", at)) != std::string::npos;
       ++at)
    ++graphs;
  EXPECT_EQ(graphs, 2u);
  // The save emptied the stack.
  VORPdjDiscSaveAnalysis after;
  EXPECT_EQ(VORPdjDiscSaveManager::StackedAnalysis(after), S_FALSE);
  EXPECT_EQ(after.documents.Size(), 0);
}

// An analysis keeps its answers for itself: the next one sees a folder moved
// in between, and a caller's scope stays open and in the same generation.
TEST_F(DiscSaveTest, EachAnalysisSeesTheFilesAsTheyAreAndLeavesTheScopeAsItFoundIt) {
  Doc("top.vorproduct", {"x/a.vorpart"});
  Doc("x/a.vorpart");
  Open("top.vorproduct");
  Open("x/a.vorpart");
  std::string before = D("x/a.vorpart")->StorageName().str();
  // Stacking top again asks for a new analysis; a kept one would be handed back without a dump,
  // and there would be no path to look for in the traces.
  auto analyse = [&] {
    EXPECT_EQ(VORPdjDiscSaveManager::AddDoc(D("top.vorproduct"), 1), S_OK);
    std::string traces;
    VORTrace::SetCaptureSink(&traces);
    VORPdjDiscSaveAnalysis analysis;
    EXPECT_EQ(VORPdjDiscSaveManager::StackedAnalysis(analysis), S_OK);
    VORTrace::SetCaptureSink(nullptr);
    EXPECT_EQ(analysis.documents.Size(), 2);
    return traces;
  };
  // The dump of the documents shows each one's real path.
  EXPECT_NE(analyse().find(" " + before + "\n"), std::string::npos);
  EXPECT_EQ(VOREDBItemIntAdapter::GetChildrenLoadMode(), 0);

  std::filesystem::rename(Ws().Path("x"), Ws().Path("y"));
  // The old folder name becomes a link to the new folder, so the recorded path still opens the
  // part while its real path has changed. A path remembered from the first analysis would still
  // show x.
  std::filesystem::create_directory_symlink(Ws().Path("y"), Ws().Path("x"));
  std::string after = std::filesystem::path(before).parent_path().parent_path() / "y" / "a.vorpart";
  EXPECT_NE(analyse().find(" " + after + "\n"), std::string::npos);

  // Plays a caller that has opened the scope itself. The analysis must neither close it, which
  // would show as mode 0, nor start a new generation, which would show as another serial.
  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  unsigned long long serial = VOREDBItemIntAdapter::GetScopeSerial();
  analyse();
  EXPECT_EQ(VOREDBItemIntAdapter::GetChildrenLoadMode(), 1);
  EXPECT_EQ(VOREDBItemIntAdapter::GetScopeSerial(), serial);
  VOREDBItemIntAdapter::SetChildrenLoadMode(0);
  EXPECT_EQ(VOREDBItemIntAdapter::GetChildrenLoadMode(), 0);
}

TEST_F(DiscSaveTest, TheTraceDumpShowsEveryStepWithItsTexts) {
  Doc("top.vorproduct", {"p.vorpart"});
  Doc("p.vorpart", {"top.vorproduct"});
  Open("top.vorproduct");
  Open("p.vorpart");
  // Only the product is stacked, and with a new name; the part enters through the graph. That
  // gives one line with marks and one without in the dump.
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("top.vorproduct"), 1, Ws().Path("t2.vorproduct")),
            S_OK);
  std::string traces;
  VORTrace::SetCaptureSink(&traces);
  VORPdjDiscSaveAnalysis analysis;
  ASSERT_EQ(VORPdjDiscSaveManager::StackedAnalysis(analysis), S_OK);
  VORTrace::SetCaptureSink(nullptr);
  std::string top = D("top.vorproduct")->StorageName().str();
  std::string p = D("p.vorpart")->StorageName().str();
  const std::string separator(79, '=');
  // The marks follow the modes. The product is stacked and renamed, so it shows i and r but no s,
  // as its mode is 2 and not 1. The part starts with no mark and gains its s in the last table,
  // when ForceSaveOfPointingsOfRenamed raises it from 0 to 1.
  std::string expected =
      "--> VORPdjDiscSaveManager::PerformAnalysis\n"
      "--> VORPdjDiscSaveManager::BuildGraphOfLinks\n"
      "<-- VORPdjDiscSaveManager::BuildGraphOfLinks\n"
      "'i' means: document has been stacked by the client application\n"
      "'s' means: document has to be saved (it is 'dirty')\n"
      "'r' means: document has been renamed\n"
      "=== lDocs " +
      std::string(69, '=') +
      "\n"
      "   1 i r " +
      top + "(new filename=" + Ws().Path("t2.vorproduct") +
      ")\n"
      "   2     " +
      p + "\n" + separator +
      "\n"
      "=== _lPointedDocs " +
      std::string(61, '=') +
      "\n"
      "   1 i r: 2\n"
      "   2    : 1\n" +
      separator +
      "\n"
      "--> VORPdjDiscSaveManager::RemoveLoopsAndBuildPreSaveList\n"
      "--> VORPdjDiscSaveManager::RemoveLoopsFrom\n"
      "--> VORPdjDiscSaveManager::RemoveLoop\n"
      "<-- VORPdjDiscSaveManager::RemoveLoop\n"
      "<-- VORPdjDiscSaveManager::RemoveLoopsFrom\n"
      "<-- VORPdjDiscSaveManager::RemoveLoopsAndBuildPreSaveList\n"
      "=== _lPointedDocs after loops removal =========================================\n"
      "   1 i r: 2\n"
      "   2    :\n" +
      separator +
      "\n"
      "--> VORPdjDiscSaveManager::ForceSaveOfPointingsOfRenamed\n"
      "<-- VORPdjDiscSaveManager::ForceSaveOfPointingsOfRenamed\n"
      "=== _lPointedDocs after force save ============================================\n"
      "   1 i r: 2\n"
      "   2   s:\n" + // its removed link still points at the renamed product
      separator +
      "\n"
      "--> VORPdjDiscSaveManager::SortListOfDocsToBeSaved\n";
  // Keep the channel's lines only, without their prefix.
  std::string lines;
  // Other channels may write to the same sink, so lines without this prefix are dropped. The 12 is
  // the length of "VORPdj_DSM: ", including the space.
  std::istringstream in(traces);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("VORPdj_DSM: ")) lines += line.substr(12) + "\n";
  // Compares the beginning only, because the output of the sort and the closing lines follow; the
  // end is looked for separately below.
  EXPECT_EQ(lines.substr(0, expected.size()), expected);
  // The part's link to the renamed product closed the loop: the product is
  // pre-saved.
  EXPECT_NE(lines.find("PreSave: 1\nOrdered: 2 1\n<-- VORPdjDiscSaveManager::PerformAnalysis\n"),
            std::string::npos)
      << lines;
}

// ---- saving ------------------------------------------------------------------------

TEST_F(DiscSaveTest, DocumentsPointingAtARenamedOneRecordItsNewNameOnDisk) {
  Doc("top.vorproduct", {"p.vorpart"});
  Doc("p.vorpart", {"top.vorproduct"});
  Doc("d.vordrawing", {"top.vorproduct"});
  for (const char* name : {"top.vorproduct", "p.vorpart", "d.vordrawing"})
    Open(name);
  std::string newTop = Ws().Path("moved/top2.vorproduct");
  // The new name lies in a folder that does not exist yet, so it is made before the save.
  std::filesystem::create_directories(Ws().Path("moved"));
  // toSave is 0 here, and the new name alone is enough to have the product written. The drawing,
  // stacked with 0 and no name, is written only because it points at the product.
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("top.vorproduct"), 0, newTop), S_OK);
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("p.vorpart"), 1), S_OK);
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("d.vordrawing"), 0), S_OK);
  VORProgressTask progress;
  VORListPtrVORDocument saved, renamed, failed;
  ASSERT_EQ(Save(saved, renamed, failed, &progress), S_OK);
  // The part's link closed the loop: the product is saved before everything
  // else, then again at its place; the drawing is saved because it points at
  // the product.
  EXPECT_EQ(Names(saved),
            (Strings{"top.vorproduct", "p.vorpart", "top.vorproduct", "d.vordrawing"}));
  // The product is listed once for each time it was written under its new name: at the pre-save
  // and at its place in the order.
  EXPECT_EQ(Names(renamed), (Strings{"top.vorproduct", "top.vorproduct"}));
  EXPECT_EQ(failed.Size(), 0);
  // One pre-save plus three ordered documents make four steps.
  EXPECT_EQ(progress.Max(), 4);
  EXPECT_EQ(progress.Value(), 4);
  EXPECT_EQ(progress.Comment().str(), "Saving d.vordrawing");

  // A new session reads the new name from both files.
  std::string partPath = Ws().Path("p.vorpart"), drawingPath = Ws().Path("d.vordrawing");
  // Read from the files themselves, so this does not depend on what the open documents remember.
  EXPECT_EQ(RecordedTargets(partPath), (Strings{"top2.vorproduct"}));
  EXPECT_EQ(RecordedTargets(drawingPath), (Strings{"top2.vorproduct"}));
  // The services are unloaded before the platform and loaded after it. The document pointers of
  // the old session must not be used from here on, which is why the paths were copied to strings
  // first.
  VORPdiServicesUnload();
  VORPlatformUnload();
  ASSERT_EQ(VORPlatformLoad(), S_OK);
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  VORDocument *part = nullptr, *drawing = nullptr, *top = nullptr;
  ASSERT_EQ(VORDocumentServices::Open(partPath, part), S_OK);
  ASSERT_EQ(VORDocumentServices::Open(drawingPath, drawing), S_OK);
  ASSERT_EQ(VORDocumentServices::Open(newTop, top), S_OK);
  // Locate counts from 1, so 1 says that the product is the part's first target and is the very
  // document opened from the new path.
  EXPECT_EQ(part->IsPointingAt().Locate(top), 1);
  EXPECT_EQ(drawing->IsPointingAt().Locate(top), 1);
  EXPECT_EQ(top->IsPointingAt().Locate(part), 1);
}

// Only the renamed product is stacked; the part it places points back at it
// and that link breaks the loop. The part is still saved with the new name.
TEST_F(DiscSaveTest, ALinkRemovedToBreakALoopStillRecordsTheNewName) {
  Doc("top.vorproduct", {"p.vorpart"});
  Doc("p.vorpart", {"top.vorproduct"});
  Open("top.vorproduct");
  Open("p.vorpart");
  std::string newTop = Ws().Path("moved/top2.vorproduct");
  std::filesystem::create_directories(Ws().Path("moved"));
  // The part is not stacked. It comes into the lists with mode 0 through the product's link, and
  // its own link back is the one removed.
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("top.vorproduct"), 0, newTop), S_OK);
  VORListPtrVORDocument saved, renamed, failed;
  ASSERT_EQ(Save(saved, renamed, failed), S_OK);
  // The product is pre-saved, then the part is written because the removed link still makes it
  // depend on the new name, and then the product is written again in its ordered place.
  EXPECT_EQ(Names(saved), (Strings{"top.vorproduct", "p.vorpart", "top.vorproduct"}));
  EXPECT_EQ(failed.Size(), 0);

  std::string partPath = Ws().Path("p.vorpart");
  EXPECT_EQ(RecordedTargets(partPath), (Strings{"top2.vorproduct"}));
  VORPdiServicesUnload();
  VORPlatformUnload();
  ASSERT_EQ(VORPlatformLoad(), S_OK);
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  VORDocument *part = nullptr, *top = nullptr;
  ASSERT_EQ(VORDocumentServices::Open(partPath, part), S_OK);
  ASSERT_EQ(VORDocumentServices::Open(newTop, top), S_OK);
  EXPECT_EQ(part->IsPointingAt().Locate(top), 1);
  EXPECT_EQ(top->IsPointingAt().Locate(part), 1);
}

TEST_F(DiscSaveTest, ProgressShowsLabelsOrFileNamesAndCountsEverySave) {
  Doc("top.vorproduct", {"a.vorpart", "b.vorpart"});
  Doc("a.vorpart");
  Doc("b.vorpart");
  for (const char* name : {"top.vorproduct", "a.vorpart", "b.vorpart"})
    Open(name);
  // The fourth argument is the label shown for this document in the progress; b is stacked without
  // one and shows its file name.
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("top.vorproduct"), 1, "", "Top assembly"), S_OK);
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("b.vorpart"), 1), S_OK);
  VORProgressTask progress;
  VORListPtrVORDocument saved, renamed, failed;
  ASSERT_EQ(Save(saved, renamed, failed, &progress), S_OK);
  // Order a (not saved), b, top: three positions in the range.
  std::vector<std::string> steps;
  // Turns ranges, values and comments into one list of texts, so that a single comparison covers
  // their order too.
  for (const VORProgressTask::Step& step : progress.Steps())
    steps.push_back(step.kind == VORProgressTask::Step::Range
                        ? "range " + std::to_string(step.first) + "-" + std::to_string(step.second)
                    : step.kind == VORProgressTask::Step::Value
                        ? "value " + std::to_string(step.first)
                        : step.comment.str());
  // The unsaved part a holds the first of the three positions but gives no step, so the value goes
  // straight to 2. The text for a document comes before its value, which means it is shown while
  // the save is running.
  EXPECT_EQ(steps, (Strings{"range 0-3", "Saving b.vorpart", "value 2", "Saving Top assembly",
                            "value 3"}));
}

TEST_F(DiscSaveTest, ADocumentThatCannotBeSavedFailsAloneAndOnlyAPathFailureIsTheResult) {
  Doc("top.vorproduct", {"a.vorpart", "b.vorpart"});
  Doc("a.vorpart");
  Doc("b.vorpart");
  for (const char* name : {"top.vorproduct", "a.vorpart", "b.vorpart"})
    Open(name);
  // Kept to show that the refused save did not touch the file.
  std::string before = Read(Ws().Path("a.vorpart"));
  ASSERT_EQ(D("a.vorpart")->SetReadOnly(1), S_OK);
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("top.vorproduct"), 1), S_OK);
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("a.vorpart"), 1), S_OK);
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("b.vorpart"), 1), S_OK);
  VORListPtrVORDocument saved, renamed, failed;
  // A document that cannot be written does not make the whole save fail. The caller learns of it
  // from the failed list and must look there even after S_OK.
  EXPECT_EQ(Save(saved, renamed, failed), S_OK);
  EXPECT_EQ(Names(saved), (Strings{"b.vorpart", "top.vorproduct"}));
  EXPECT_EQ(Names(failed), (Strings{"a.vorpart"}));
  EXPECT_EQ(Read(Ws().Path("a.vorpart")), before);

  // A new document saved under its storage name has no path: that failure is
  // the result, and the others are still saved.
  VORDocument* fresh = nullptr;
  ASSERT_EQ(VORDocumentServices::New("VORPart", fresh), S_OK);
  // The last argument asks for the save under the storage name, which a document just created does
  // not have as a path.
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(fresh, 1, "", "", 1), S_OK);
  // Stacked after the failing document, so its save shows that the path failure does not stop the
  // run.
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("b.vorpart"), 1), S_OK);
  VORListPtrVORDocument saved2, renamed2, failed2;
  EXPECT_EQ(Save(saved2, renamed2, failed2), E_FAIL);
  EXPECT_EQ(Names(saved2), (Strings{"b.vorpart"}));
  EXPECT_EQ(failed2.Size(), 1);
  // Compared by pointer, since a document that was never written has no file name to compare.
  EXPECT_EQ(failed2[1], fresh);
}

TEST_F(DiscSaveTest, ADocumentUnloadedAfterItWasStackedFailsWithoutHarm) {
  Doc("top.vorproduct", {"a.vorpart"});
  Doc("a.vorpart");
  Doc("b.vorpart");
  Open("top.vorproduct");
  VORDocument* b = Open("b.vorpart");
  std::string before = Read(Ws().Path("b.vorpart"));
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("top.vorproduct"), 1), S_OK);
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(b, 1), S_OK);
  // The session lets go of b and nothing else holds it but the manager.
  ASSERT_EQ(b->Unload(), S_OK);
  VORListPtrVORDocument saved, renamed, failed;
  EXPECT_EQ(Save(saved, renamed, failed), S_OK);
  EXPECT_EQ(Names(saved), (Strings{"top.vorproduct"}));
  ASSERT_EQ(failed.Size(), 1);
  // The unloaded document is reported by the same pointer the caller stacked.
  EXPECT_EQ(failed[1], b);
  EXPECT_EQ(Read(Ws().Path("b.vorpart")), before);
  // The lists stay readable: the manager holds what they name until the next
  // AddDoc or DoSave.
  EXPECT_TRUE(failed[1]->IsNull());
  // The single reference left belongs to the manager. It goes with the next AddDoc or DoSave, and
  // a pointer taken from the list must not be used after that.
  EXPECT_EQ(failed[1]->RefCount(), 1u);
}

TEST_F(DiscSaveTest, TheListsKeepTheirDocumentsAliveUntilTheNextStackOrSave) {
  Doc("a.vorpart");
  Doc("b.vorpart");
  VORDocument* a = Open("a.vorpart");
  VORDocument* b = Open("b.vorpart");
  // Taken while both documents are open but not stacked, as the base for all counts below.
  const unsigned long loaded = a->RefCount();
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(a, 1), S_OK);
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(b, 1, Ws().Path("b2.vorpart")), S_OK);
  VORListPtrVORDocument saved, renamed, failed;
  ASSERT_EQ(Save(saved, renamed, failed), S_OK);
  ASSERT_EQ(saved.Size(), 2);
  ASSERT_EQ(renamed.Size(), 1);
  // One reference each, however many lists name a document.
  EXPECT_EQ(a->RefCount(), loaded + 1);
  // b is in the saved and in the renamed list, and its count still rises by one only.
  EXPECT_EQ(b->RefCount(), loaded + 1);

  struct Next {
    const char* what;
    std::function<void()> call;
  } nexts[] = {{"the next AddDoc", [&] { ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(a, 0), S_OK); }},
               {"the next DoSave", [&] {
                  VORListPtrVORDocument s2, r2, f2;
                  ASSERT_EQ(Save(s2, r2, f2), S_OK);
                }}};
  // Each round saves b to have it held by the last lists, then makes one of the two calls that end
  // the hold. The calls differ: AddDoc stacks another document, while DoSave runs on an empty
  // stack.
  for (const Next& next : nexts) {
    VORListPtrVORDocument s1, r1, f1;
    ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(b, 1), S_OK);
    ASSERT_EQ(Save(s1, r1, f1), S_OK);
    EXPECT_EQ(b->RefCount(), loaded + 1) << next.what;
    next.call();
    EXPECT_EQ(b->RefCount(), loaded) << next.what << " lets go of the last lists";
  }
}

TEST_F(DiscSaveTest, SynchronisedModificationsBecomeTheDocumentsOwnBeforeTheSave) {
  Doc("top.vorproduct", {"p.vorpart"});
  Doc("p.vorpart");
  // The product is opened but not stacked. It is there to receive the status that passes from the
  // part to its holder.
  Open("top.vorproduct");
  VORDocument* part = Open("p.vorpart");
  part->SetDirtyStatus(VOROmbDocModifiedBySynchro);
  // The interface answers only while the modification comes from a synchronisation, so the handle
  // tests true here and false after the save.
  ASSERT_TRUE(VORIModifiedBySynchro_var(part));
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(part, 1), S_OK);
  VORListPtrVORDocument saved, renamed, failed;
  ASSERT_EQ(Save(saved, renamed, failed), S_OK);
  EXPECT_EQ(Names(saved), (Strings{"p.vorpart"}));
  EXPECT_FALSE(VORIModifiedBySynchro_var(part));
  // The part itself ends up unmodified, because after its modification became its own it was also
  // written.
  EXPECT_EQ(part->GetDirtyStatus(), VOROmbDocNotModified);
  // The product that holds the part now carries a modification through it.
  EXPECT_EQ(D("top.vorproduct")->GetDirtyStatus(), VOROmbDocDirtyThroughLinks);
}

TEST_F(DiscSaveTest, TheInstanceLivesUntilTheApplicationExits) {
  Doc("a.vorpart");
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(Open("a.vorpart"), 1), S_OK);
  // The first AddDoc registers one function to run at exit and the second must not register
  // another, or the instance would be released twice.
  EXPECT_EQ(VORExitFunctionCount(), 1);
  ASSERT_EQ(VORPdjDiscSaveManager::AddDoc(D("a.vorpart"), 1), S_OK);
  EXPECT_EQ(VORExitFunctionCount(), 1);
  VORRunExitFunctions();
  std::string traces;
  // The capture starts after the exit functions have run, so any line of the implementation would
  // have to come from an instance that is still there or was made anew.
  VORTrace::SetCaptureSink(&traces);
  VORListPtrVORDocument documents;
  VORRawCollint modes;
  VORListValVORUnicodeString names;
  EXPECT_EQ(VORPdjDiscSaveManager::StackedDocuments(documents, modes, names), S_OK);
  VORTrace::SetCaptureSink(nullptr);
  EXPECT_EQ(documents.Size(), 0);
  // No instance answered: the implementation's own lines are absent.
  EXPECT_EQ(traces.find("StackedDocumentsImpl"), std::string::npos) << traces;
}

} // namespace

// ---- saves that cannot lose data ---------------------------------------------------

struct FaultCase {
  const char* name;
  VORFileFaults faults;
  Strings saved; // the others fail
};

class DiscSaveFaultTest : public DiscSaveTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DiscSaveFaultTest, AFailedSaveLeavesItsFileAsItWasAndTheOthersAreSaved) {
  const FaultCase& c = GetParam();
  std::map<std::string, std::string> before = StackAProductAndTwoParts();
  // A failed assertion inside the helper leaves only the helper, so the test has to stop here by
  // itself before it uses half-made files.
  ASSERT_FALSE(HasFailure());
  // Set after the files are written and taken back right after the save, so that only the writes
  // of DoSave meet the faults.
  VORSetFileFaults(c.faults);
  VORListPtrVORDocument saved, renamed, failed;
  EXPECT_EQ(Save(saved, renamed, failed), S_OK);
  VORSetFileFaults(VORFileFaults{});

  EXPECT_EQ(Names(saved), c.saved);
  // The names stand in the order of the save, which is also the order in which the failed list is
  // filled.
  Strings expectedFailed;
  for (const char* name : {"a.vorpart", "b.vorpart", "top.vorproduct"})
    if (std::find(c.saved.begin(), c.saved.end(), name) == c.saved.end())
      expectedFailed.push_back(name);
  EXPECT_EQ(Names(failed), expectedFailed);

  // Every file holds its old content or its new one, and nothing else is left.
  bool partSaved = std::find(c.saved.begin(), c.saved.end(), "a.vorpart") != c.saved.end();
  Strings entries = {"a.vorpart", "b.vorpart", "top.vorproduct"};
  if (partSaved) entries.insert(entries.begin() + 1, "a2.vorpart");
  EXPECT_EQ(FolderEntries(), entries);
  EXPECT_EQ(Read(Ws().Path("a.vorpart")), before["a.vorpart"]);
  for (const char* name : {"b.vorpart", "top.vorproduct"}) {
    bool isSaved = std::find(c.saved.begin(), c.saved.end(), name) != c.saved.end();
    std::string now = Read(Ws().Path(name));
    if (!isSaved) {
      EXPECT_EQ(now, before[name]) << name;
    } else {
      // Parsing without exceptions gives a discarded value for broken text, so a file that was cut
      // short would be caught here.
      EXPECT_FALSE(json::parse(now, nullptr, false).is_discarded()) << name;
    }
  }
  if (std::find(c.saved.begin(), c.saved.end(), "top.vorproduct") != c.saved.end()) {
    // When the write of the part fails, the product must keep naming a.vorpart, since a2.vorpart
    // does not exist. This is the FirstWrite case.
    EXPECT_EQ(RecordedTargets(Ws().Path("top.vorproduct")),
              (Strings{partSaved ? "a2.vorpart" : "a.vorpart", "b.vorpart"}));
  }
}

// failWrite is the number of the write that fails, counted from 1, and 0 lets them all through.
VORFileFaults Faults(int failWrite, bool diskFull, bool failFlush, bool failRename) {
  VORFileFaults faults;
  faults.failWrite = failWrite;
  faults.diskFull = diskFull;
  faults.failFlush = failFlush;
  faults.failRename = failRename;
  return faults;
}

// The writes come in the order a, b, top. Failing the second one therefore costs b alone, while a
// full disk, a failed flush or a failed rename hits all three documents.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscSaveFaultTest,
    ::testing::Values(
        FaultCase{"SecondWrite", Faults(2, false, false, false), {"a.vorpart", "top.vorproduct"}},
        FaultCase{"FirstWrite", Faults(1, false, false, false), {"b.vorpart", "top.vorproduct"}},
        FaultCase{"DiskFull", Faults(0, true, false, false), {}},
        FaultCase{"Flush", Faults(0, false, true, false), {}},
        FaultCase{"Rename", Faults(0, false, false, true), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same save in a write group: the files are written, made durable
// together and put in place at the commit. A file that is not put in place
// keeps its old content and its document is modified again.
TEST_F(DiscSaveTest, ASaveInAWriteGroupThatFailsAtTheCommitLeavesTheFileAndTheDocumentModified) {
  struct Case {
    const char* name;
    VORFileFaults faults;
    const char* notPlaced; // null: every file placed
  };
  // The writes come in the order a (as a2), b, top.
  VORFileFaults flushOfB, renameOfTop;
  // Counted in the order of the writes: 2 is b and 3 is top.
  flushOfB.failFlushOf = 2;
  renameOfTop.failRenameOf = 3;
  const Case cases[] = {
      {"none", {}, nullptr},
      {"the flush of b", flushOfB, "b.vorpart"},
      {"putting top in place", renameOfTop, "top.vorproduct"},
  };
  for (const Case& c : cases) {
    // Each row starts from an empty folder, because the a2.vorpart of the row before would upset
    // the counts of entries.
    std::filesystem::remove_all(Workspace());
    std::filesystem::create_directories(Workspace());
    std::map<std::string, std::string> before = StackAProductAndTwoParts();
    ASSERT_FALSE(HasFailure()) << c.name;
    std::vector<VORWriteGroup::Failure> failures;
    VORListPtrVORDocument saved, renamed, failed;
    {
      VORWriteGroup group;
      // The faults stay set until after Commit, since the flushing and the putting in place happen
      // there and not during Save.
      VORSetFileFaults(c.faults);
      EXPECT_EQ(Save(saved, renamed, failed), S_OK) << c.name;
      // Nothing is in place before the commit.
      EXPECT_EQ(FolderEntries().size(), 3u + 3u) << c.name; // three temporary files beside
      failures = group.Commit();
      VORSetFileFaults(VORFileFaults{});
    }
    // Empty in all three rows: the writes themselves succeed, and what goes wrong at the commit is
    // reported by the group's failures and not by the failed list.
    EXPECT_EQ(failed.Size(), 0) << c.name;
    // a2.vorpart is in place in each row, because the faults concern b or top only. The temporary
    // files are gone, also for the file that was not placed.
    Strings entries = {"a.vorpart", "a2.vorpart", "b.vorpart", "top.vorproduct"};
    EXPECT_EQ(FolderEntries(), entries) << c.name;
    EXPECT_EQ(Read(Ws().Path("a.vorpart")), before["a.vorpart"]) << c.name;
    for (const char* name : {"b.vorpart", "top.vorproduct"}) {
      bool placed = !c.notPlaced || std::string(c.notPlaced) != name;
      VORDocument* document = D(name[0] == 'b' ? "b.vorpart" : "top.vorproduct");
      ASSERT_TRUE(document) << c.name;
      // Placed or not, the session's copy is in step with the file that is there.
      int state = -1;
      EXPECT_EQ(VOROmbWDocServices(document).CheckSynchronizationWithPersistency(state), S_OK);
      EXPECT_EQ(state, VOROmbWDocServices::InStep) << c.name << " " << name;
      if (placed) {
        EXPECT_EQ(document->GetDirtyStatus(), VOROmbDocNotModified) << c.name << " " << name;
        continue;
      }
      ASSERT_EQ(failures.size(), 1u) << c.name;
      EXPECT_EQ(failures[0].path, Ws().Path(name)) << c.name;
      EXPECT_EQ(Read(Ws().Path(name)), before[name]) << c.name;
      // Save had left the document unmodified; the failed commit must turn that back, or the
      // session would take the old file for the saved one.
      EXPECT_EQ(document->GetDirtyStatus(), VOROmbDocModified) << c.name << " " << name;
      EXPECT_TRUE(document->IsModifiedInMemory()) << c.name;
    }
    if (!c.notPlaced) {
      EXPECT_TRUE(failures.empty()) << c.name;
    }
    // If top was not put in place, its file still has the old content, which was compared above,
    // so the new targets are looked for only in the other rows.
    if (!c.notPlaced || std::string(c.notPlaced) != "top.vorproduct") {
      EXPECT_EQ(RecordedTargets(Ws().Path("top.vorproduct")), (Strings{"a2.vorpart", "b.vorpart"}))
          << c.name;
    }
    // Closes the documents before the next row deletes the folder and opens files of the same
    // names.
    VORSession::GetPtrSession()->UnloadAll();
  }
}
