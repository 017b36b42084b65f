// The plan of a PDM file operation: recording it and unloading the replaced
// documents, then bringing the session in line with the disk after the files
// changed, over small workspaces of document files.
#include "UnloadTestSession.h"
#include "VORAfrRepCreation.h"
#include "VORApplicationFrame.h"
#include "VORCallbackManager.h"
#include "VORDialogs.h"
#include "VORDocEnvManager.h"
#include "VORFrmEditor.h"
#include "VORIFenwickDocEnv.h"
#include "VORISessionLinksMgt.h"
#include "VORPdiEngineManager.h"
#include "VORPdiEventNotification.h"
#include "VORPdiItemManager.h"
#include "VORPdiUnload.h"
#include "VORPdiUnloadDocuments.h"
#include "VORPdiUnloadReloadManager.h"
#include "VORPdmVault.h"
#include "VORReporter.h"
#include "VORSystemServices.h"
#include "VORWorkspace.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace {

using M = VORPdiUnloadReloadManager;

// One entry of a plan: a file of the workspace and what happens to it.
struct PlanEntry {
  std::string file;
  // 0 leaves the file where it is, 1 replaces it, 2 and 3 are used for files that leave the disk;
  // 4 is refused.
  int move = 0;
  // 0 changes nothing, 1 makes the document read-only, 2 makes it writable.
  int access = 0;
};

// Drives a plan in its two steps: Store records it and unloads the replaced documents, then the
// test changes the files, and Reroute brings the session in line. The manager keeps the plan and
// its errors as static state between the calls, so the order Store, change on disk, Reroute
// matters.
class PlanTest : public UnloadSessionTest {
protected:
  std::string PathOf(const std::string& file) { return (Workspace() / file).string(); }

  // StoreAndUnload with the entries (empty UUIDs) and destinations given as
  // files of the workspace.
  HRESULT Store(const std::vector<PlanEntry>& entries, int bunch = 0, int force = 0,
                const std::vector<std::string>& destinations = {}) {
    VORListValVORUnicodeString paths, uuids, targets;
    VORRawCollint moves, rights;
    // The lists run in parallel: position i of each one describes the same file.
    for (const PlanEntry& entry : entries) {
      paths.Append(PathOf(entry.file));
      uuids.Append("");
      moves.Append(entry.move);
      rights.Append(entry.access);
    }
    // Without destinations the list stays empty but is still passed; the manager accepts an empty
    // list, whereas one of any other size must match the paths.
    for (const std::string& file : destinations)
      targets.Append(PathOf(file));
    // The order differs from this helper's own: force comes before the destinations and bunch is
    // last. Both are plain integers, so a swap would compile.
    return M::StoreAndUnload(paths, uuids, moves, rights, force, &targets, bunch);
  }

  // The list comes back with the files that staying documents still need but that are no longer on
  // disk. A flag of 1 keeps re-routed documents unmodified and out of the undo stack; 0 lets both
  // happen.
  HRESULT Reroute(VORListValVORUnicodeString& paths, int flag = 1) {
    return M::RerouteAndAccess(paths, flag);
  }

  // Reading hands the errors out and empties the log, so a test that needs them twice must keep
  // the result. Each tuple holds file name, reason and case.
  static std::vector<std::tuple<std::string, int, int>> LoggedErrors() {
    VORListValVORUnicodeString paths;
    VORRawCollint reasons, cases;
    EXPECT_EQ(M::GetLoggedErrors(paths, reasons, cases), S_OK);
    std::vector<std::tuple<std::string, int, int>> errors;
    // The manager's lists count from 1, hence the start at 1 and the inclusive end.
    for (int i = 1; i <= paths.Size(); ++i)
      errors.emplace_back(VORGetFileName(paths[i]).str(), reasons[i], cases[i]);
    return errors;
  }

  // Drops the folder, which differs with the workspace, so that expectations can be written as
  // bare file names.
  static std::vector<std::string> FileNames(const VORListValVORUnicodeString& paths) {
    std::vector<std::string> names;
    for (const VORUnicodeString& path : paths)
      names.push_back(VORGetFileName(path).str());
    return names;
  }

  // Called by the tests that count dialogs. A failed assertion in here ends only this helper, not
  // the test that calls it.
  static void MakeEngineCurrent() {
    VORIPdiEngineManager_var manager(VORSession::GetPtrSession());
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->SetCurrentEngine("LUMEngine"), S_OK);
  }
};

// ---- recording the plan and unloading ----------------------------------------------

struct StoreCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores, as GoogleTest requires.
  const char* name;
  std::vector<UnloadFileSpec> files;
  std::vector<PlanEntry> plan;
  int bunch;
  int force;
  HRESULT result;
  std::vector<std::string> gone;
  std::vector<std::string> loaded;
  // Whether the plan still has work for the second step. A refused unload leaves this true as
  // well, because the plan was recorded before the unload was tried.
  bool rerouteLeft;
  std::vector<std::tuple<std::string, int, int>> logged;
};

class StoreTest : public PlanTest, public ::testing::WithParamInterface<StoreCase> {};

// Runs only the first step; no file changes on disk, so what is gone afterwards was unloaded by
// StoreAndUnload itself.
TEST_P(StoreTest, RecordsThePlanAndUnloadsTheReplacedDocuments) {
  const StoreCase& c = GetParam();
  Build(c.files);
  EXPECT_EQ(Store(c.plan, c.bunch, c.force), c.result);
  for (const std::string& file : c.gone)
    EXPECT_EQ(Loaded(file), nullptr) << file;
  for (const std::string& file : c.loaded)
    EXPECT_NE(Loaded(file), nullptr) << file;
  EXPECT_EQ(M::HasRerouteLeftToDo(), c.rerouteLeft);
  // The comparison must be the first read of the log, since reading empties it; the next line
  // relies on just that.
  EXPECT_EQ(LoggedErrors(), c.logged);
  EXPECT_TRUE(LoggedErrors().empty()) << "handed out once";
}

// The rows are best read in groups. A part used by a modified product is refused one by one and as
// a bunch, each time with the same logged entry, while force unloads it and leaves the log empty.
// Files that are not loaded, that only change rights or that leave the disk cause no unload here.
// Work is left over in all rows but two: the entry with neither move nor right, and the unknown
// move 4, which is refused while the plan is being recorded. For a repeated path the first entry
// counts, so p.vorpart goes.
const StoreCase kStoreCases[] = {
    {"OneByOneUnloadsTheReplacedPartAndKeepsItsUser",
     {{"p.vorpart"}, {"top.vorproduct", {"p.vorpart"}}},
     {{"p.vorpart", 1}},
     0,
     0,
     S_OK,
     {"p.vorpart"},
     {"top.vorproduct"},
     true,
     {}},
    {"OneByOneRefusesAPartThatAModifiedProductUses",
     {{"p.vorpart", {}, {}, 3}, {"top.vorproduct", {"p.vorpart"}, {}, 3}},
     {{"p.vorpart", 1}},
     0,
     0,
     E_FAIL,
     {},
     {"p.vorpart", "top.vorproduct"},
     true,
     {{"p.vorpart", 1, 2}}},
    {"ForceUnloadsItAndLogsNothing",
     {{"p.vorpart", {}, {}, 3}, {"top.vorproduct", {"p.vorpart"}, {}, 3}},
     {{"p.vorpart", 1}},
     0,
     1,
     S_OK,
     {"p.vorpart"},
     {"top.vorproduct"},
     true,
     {}},
    {"ABunchHeldByAModifiedDocumentIsNotTouched",
     {{"p.vorpart", {}, {}, 3}, {"top.vorproduct", {"p.vorpart"}, {}, 3}},
     {{"p.vorpart", 1}},
     1,
     0,
     E_FAIL,
     {},
     {"p.vorpart", "top.vorproduct"},
     true,
     {{"p.vorpart", 1, 2}}},
    {"ABunchGoesWithTheModifiedMemberItsUserNeeds",
     {{"p.vorpart", {}, {}, 3}, {"top.vorproduct", {"p.vorpart"}, {}, 2}},
     {{"p.vorpart", 1}},
     1,
     0,
     S_OK,
     {"p.vorpart"},
     {"top.vorproduct"},
     true,
     {}},
    {"BunchModeWithNothingLoadedHasNothingToUnload",
     {{"p.vorpart"}, {"q.vorpart"}},
     {{"gone.vorpart", 1}},
     1,
     0,
     S_OK,
     {},
     {"p.vorpart", "q.vorpart"},
     true,
     {}},
    {"OneByOneWithNothingLoaded",
     {{"p.vorpart"}},
     {{"gone.vorpart", 1}},
     0,
     0,
     S_OK,
     {},
     {"p.vorpart"},
     true,
     {}},
    {"OnlyAccessRightsUnloadNothing",
     {{"p.vorpart"}},
     {{"p.vorpart", 0, 1}},
     0,
     0,
     S_OK,
     {},
     {"p.vorpart"},
     true,
     {}},
    {"NoAccessRightAndNoMoveLeaveNothingToDo",
     {{"p.vorpart"}},
     {{"p.vorpart", 0, 0}},
     0,
     0,
     S_OK,
     {},
     {"p.vorpart"},
     false,
     {}},
    {"AFileThatLeavesUnloadsNothingYet",
     {{"p.vorpart"}},
     {{"p.vorpart", 2}},
     0,
     0,
     S_OK,
     {},
     {"p.vorpart"},
     true,
     {}},
    {"ARepeatedPathKeepsItsFirstEntry",
     {{"p.vorpart"}, {"q.vorpart"}},
     {{"p.vorpart", 1}, {"p.vorpart", 0, 1}, {"q.vorpart", 0, 0}},
     0,
     0,
     S_OK,
     {"p.vorpart"},
     {"q.vorpart"},
     true,
     {}},
    {"AnUnknownMoveIsRefused",
     {{"p.vorpart"}},
     {{"p.vorpart", 4}},
     0,
     0,
     E_FAIL,
     {},
     {"p.vorpart"},
     false,
     {}},
};

std::string StoreCaseName(const ::testing::TestParamInfo<StoreCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Plans, StoreTest, ::testing::ValuesIn(kStoreCases), StoreCaseName);

// Each call has just one list that does not fit the three paths: two UUIDs, two moves, one right,
// then one destination.
TEST_F(PlanTest, ListsOfOtherSizesAreRefusedBeforeAnythingIsUnloaded) {
  Build(std::vector<UnloadFileSpec>{{"p.vorpart"}, {"q.vorpart"}, {"r.vorpart"}});
  VORListValVORUnicodeString paths{PathOf("p.vorpart"), PathOf("q.vorpart"), PathOf("r.vorpart")};
  VORListValVORUnicodeString two{"", ""}, three{"", "", ""};
  // Every move is 1, so all three documents would be unloaded if a call got past the size checks.
  VORRawCollint moves{1, 1, 1}, shortMoves{1, 1}, rights{0, 0, 0}, shortRights{0};
  VORListValVORUnicodeString wrongDestinations{PathOf("x.vorpart")};

  EXPECT_EQ(M::StoreAndUnload(paths, two, moves, rights, 0, nullptr, 0), E_FAIL);
  EXPECT_EQ(M::StoreAndUnload(paths, three, shortMoves, rights, 0, nullptr, 0), E_FAIL);
  EXPECT_EQ(M::StoreAndUnload(paths, three, moves, shortRights, 0, nullptr, 0), E_FAIL);
  EXPECT_EQ(M::StoreAndUnload(paths, three, moves, rights, 0, &wrongDestinations, 0), E_FAIL);
  for (const char* file : {"p.vorpart", "q.vorpart", "r.vorpart"})
    EXPECT_NE(Loaded(file), nullptr) << file;
  // An unload switches the creation of representations off and on again and leaves a trace of it;
  // no trace means that none was begun.
  EXPECT_EQ(VORAfrRepCreationHistory().Size(), 0) << "refused before the unload";
}

// When the modified state cannot be read, the unload treats the document as one that must stay:
// status 1 and E_FAIL. Force goes ahead in spite of that, with status 5 and S_OK.
TEST_F(PlanTest, AFailedAnalysisRefusesTheUnloadUnlessForced) {
  for (int force : {0, 1}) {
    SCOPED_TRACE(force);
    Build(std::vector<UnloadFileSpec>{{"p.vorpart", {}, {}, 3}});
    VORDocument* part = Loaded("p.vorpart");
    part->SetDirtyStatusReadFailure(true);
    // 7 is neither of the two expected statuses, so the value compared below must have been
    // written by the call.
    int status = 7, editorClosed = 7;
    EXPECT_EQ(VORPdiUnload(part, status, editorClosed, force), force ? S_OK : E_FAIL);
    EXPECT_EQ(status, force ? 5 : 1);
    EXPECT_EQ(part->IsNull(), force == 1);
    // The refused round leaves the document loaded; it is taken out here so that the next Build
    // starts without it.
    if (!part->IsNull()) part->GetSession()->UnloadDocument(part);
  }
}

TEST_F(PlanTest, ABlockedBunchNamesItsDocumentsAndHandsOutTheirStatuses) {
  Build(std::vector<UnloadFileSpec>{{"p.vorpart", {}, {}, 3},
                                    {"top.vorproduct", {"p.vorpart"}, {}, 3}});
  MakeEngineCurrent();
  // Drops what was recorded earlier, so that the one dialog counted below belongs to this Store.
  VORDialogs::ClearRecorded();
  EXPECT_EQ(Store({{"p.vorpart", 1}}, 1), E_FAIL);

  ASSERT_EQ(VORDialogs::Recorded().size(), 1u);
  const VORUnicodeString& text = VORDialogs::Recorded()[0].text;
  // Search answers a position from 0, so 0 or more means that the file is named in the text.
  EXPECT_GE(text.Search("p.vorpart"), 0) << text.str();
  VORListPtrVORDocument documents;
  VORRawCollint statuses;
  // All documents of the bunch are handed out, not just the one that the plan replaces: the
  // product comes along as the modified user that holds the part.
  ASSERT_EQ(M::GetError(documents, statuses), S_OK);
  ASSERT_EQ(documents.Size(), 2);
  EXPECT_EQ(documents[1], Loaded("p.vorpart"));
  // The status is a set of bits. The part is both modified and not unloadable, the product below
  // is only modified.
  EXPECT_EQ(statuses[1],
            VORPdiUnloadDocuments::StatusNotUnloadable | VORPdiUnloadDocuments::StatusModified);
  EXPECT_EQ(documents[2], Loaded("top.vorproduct"));
  EXPECT_EQ(statuses[2], VORPdiUnloadDocuments::StatusModified);
  // The lists still hold two entries when they are passed in again, so the call also clears what
  // it is given.
  ASSERT_EQ(M::GetError(documents, statuses), S_OK);
  EXPECT_EQ(documents.Size(), 0) << "handed out once";
}

TEST_F(PlanTest, RepresentationCreationIsOffWhileUnloadingAndReRouting) {
  Build(std::vector<UnloadFileSpec>{{"p.vorpart"}, {"top.vorproduct", {"p.vorpart"}}});
  VORApplicationFrame::CreateFrame();
  // The part has an editor open when it is unloaded, so the second step has something to show
  // again.
  VORFrmLayout::GetCurrentLayout()->OpenEditor(Loaded("p.vorpart"));
  ASSERT_EQ(Store({{"p.vorpart", 1}}), S_OK);
  // The creation must be back on between the steps, because the caller changes the files in the
  // meantime and may take its time.
  EXPECT_EQ(VORAfrIsRepCreationOn(), 1);
  VORListValVORUnicodeString paths;
  ASSERT_EQ(Reroute(paths), S_OK);
  // The first off and on belong to the unload; off, force and on belong to the re-route.
  EXPECT_EQ(VORAfrRepCreationHistory(),
            (VORListValVORUnicodeString{"off", "on", "off", "force", "on"}));
}

// ---- after the files changed ---------------------------------------------------------

TEST_F(PlanTest, RerouteAndAccessRunsOncePerPlan) {
  Build(std::vector<UnloadFileSpec>{{"p.vorpart"}});
  ASSERT_EQ(Store({{"p.vorpart", 0, 1}}), S_OK);
  VORListValVORUnicodeString paths;
  EXPECT_EQ(Reroute(paths), S_OK);
  EXPECT_TRUE(Loaded("p.vorpart")->DocReadOnly());
  // Undoes the first call's work by hand; a second run of the plan would set the document to
  // read-only again.
  Loaded("p.vorpart")->SetReadOnly(0);
  EXPECT_EQ(Reroute(paths), S_OK);
  EXPECT_FALSE(Loaded("p.vorpart")->DocReadOnly()) << "the second call does nothing";
}

// A session after some files of the plan left the disk.
struct LeavingCase {
  const char* name;
  std::vector<UnloadFileSpec> files;
  std::vector<PlanEntry> plan;
  std::vector<std::string> deleted; // files removed from the disk
  std::vector<std::string> gone;
  std::vector<std::string> loaded;
  // The files Reroute hands back to its caller: missing on disk, yet still needed by a document
  // that stays.
  std::vector<std::string> toRestore;
};

class LeavingTest : public PlanTest, public ::testing::WithParamInterface<LeavingCase> {};

// Moves 2 and 3 unload nothing in the first step. Only Reroute, which finds the files gone,
// decides what is unloaded and what has to be kept for a staying document.
TEST_P(LeavingTest, UnloadsWhatNoStayingDocumentNeeds) {
  const LeavingCase& c = GetParam();
  Build(c.files);
  ASSERT_EQ(Store(c.plan), S_OK);
  // Must happen between the two steps: Store works on the session as it was, Reroute looks at the
  // disk.
  for (const std::string& file : c.deleted)
    std::filesystem::remove(Workspace() / file);
  VORListValVORUnicodeString paths;
  EXPECT_EQ(Reroute(paths), S_OK);
  for (const std::string& file : c.gone)
    EXPECT_TRUE(IsGone(Loaded(file)) || !Loaded(file)) << file;
  for (const std::string& file : c.loaded)
    EXPECT_NE(Loaded(file), nullptr) << file;
  EXPECT_EQ(FileNames(paths), c.toRestore);
  EXPECT_TRUE(LoggedErrors().empty());
}

// A link from a product keeps the leaving document loaded and puts its file on the list to
// restore, a link from a part does not. With both kinds of user, as for top.vorproduct in the
// fourth row, the product decides. In the last row p.vorpart is missing as well, but the plan does
// not name it, so it stays loaded and is not asked for.
const LeavingCase kLeavingCases[] = {
    {"ADeletedFileOfThePlanIsUnloaded",
     {{"p.vorpart"}, {"q.vorpart"}},
     {{"p.vorpart", 2}},
     {"p.vorpart"},
     {"p.vorpart"},
     {"q.vorpart"},
     {}},
    {"AProductKeepsWhatItLinksToAndAsksForItsFile",
     {{"p.vorpart"}, {"top.vorproduct", {}, {"p.vorpart"}}},
     {{"p.vorpart", 2}},
     {"p.vorpart"},
     {},
     {"p.vorpart", "top.vorproduct"},
     {"p.vorpart"}},
    {"APartDoesNotKeepAProductAlive",
     {{"top.vorproduct"}, {"p.vorpart", {}, {"top.vorproduct"}}},
     {{"top.vorproduct", 3}},
     {"top.vorproduct"},
     {"top.vorproduct"},
     {"p.vorpart"},
     {}},
    {"UnlessAnotherStayingDocumentDoes",
     {{"top.vorproduct"},
      {"p.vorpart", {}, {"top.vorproduct"}},
      {"big.vorproduct", {}, {"top.vorproduct"}}},
     {{"top.vorproduct", 3}},
     {"top.vorproduct"},
     {},
     {"top.vorproduct", "p.vorpart", "big.vorproduct"},
     {"top.vorproduct"}},
    {"AMissingFileOutsideThePlanStaysLoadedSilently",
     {{"p.vorpart"}, {"q.vorpart"}},
     {{"q.vorpart", 2}},
     {"p.vorpart", "q.vorpart"},
     {"q.vorpart"},
     {"p.vorpart"},
     {}},
};

std::string LeavingCaseName(const ::testing::TestParamInfo<LeavingCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Disks, LeavingTest, ::testing::ValuesIn(kLeavingCases), LeavingCaseName);

TEST_F(PlanTest, AFileThatLeavesWithItsEditorGetsItClosedAndItsItemsForgotten) {
  const std::string uuid = VORWorkspace::NewUuid();
  VORWorkspace ws(Workspace());
  // The part is written with a known UUID so that the plan below can give it along with the path.
  ws.Part("p", {{"uuid", uuid}});
  VORDocument* part = Open("p.vorpart");
  VORApplicationFrame::CreateFrame();
  VORFrmLayout::GetCurrentLayout()->OpenEditor(part);
  VORIDBItemInt_var descriptor;
  ws.Part("q");
  // Asking for the descriptor enters q into the table although q is not loaded, which gives the
  // first step something to forget.
  ASSERT_EQ(VORPdiItemManager::GetFileDescriptor(PathOf("q.vorpart"), descriptor, 1), S_OK);
  // Taken after q was entered, so that the drop by one can be measured.
  const int items = VORPdiItemManager::FileDescriptorTableSize();

  VORListValVORUnicodeString paths{PathOf("p.vorpart"), PathOf("q.vorpart")},
      uuids{uuid.c_str(), ""};
  VORRawCollint moves{3, 2}, rights{0, 0};
  ASSERT_EQ(M::StoreAndUnload(paths, uuids, moves, rights, 0, nullptr, 0), S_OK);
  // The table entry goes in the first step already, while the file is still on disk; the editor
  // has to wait for the second.
  EXPECT_EQ(VORPdiItemManager::FileDescriptorTableSize(), items - 1) << "q's item is dropped";
  EXPECT_NE(VORAfrGetEditorFromDocument(part), nullptr) << "closed only after the files changed";
  std::filesystem::remove(Workspace() / "p.vorpart");
  std::filesystem::remove(Workspace() / "q.vorpart");
  VORListValVORUnicodeString restore;
  EXPECT_EQ(Reroute(restore), S_OK);
  EXPECT_EQ(VORAfrGetEditorFromDocument(part), nullptr);
  // The document goes together with its editor, since nothing else in the session needs it.
  EXPECT_TRUE(part->IsNull());
}

// Counts the pointed-revision events a document receives.
class EventCounter : public VOREventSubscriber {
public:
  void Watch(VORDocument* document) {
    // The callback writes into this object through the captured pointer, so the counter must live
    // as long as such events can reach it.
    GetDefaultCallbackManager(document)->AddCallback(
        this, M::PDI_ChangeOfPointedRevisionMaybe(),
        [this](VORCallbackEvent, void*, VORNotification* notification, VORSubscriberData,
               VORCallback) {
          // Notifications of another type, or without a document, are passed over and not counted.
          auto* event = dynamic_cast<VORPdiEventNotification*>(notification);
          if (event && event->GiveDocument()) received.push_back(event->GiveDocument());
        },
        nullptr);
  }
  std::vector<VORDocument*> received;
};

TEST_F(PlanTest, AWritableDocumentTellsItsUsersThatTheirRevisionMayHaveChanged) {
  Build(std::vector<UnloadFileSpec>{{"p.vorpart"}, {"top.vorproduct", {"p.vorpart"}}});
  VORDocument* part = Loaded("p.vorpart");
  VORDocument* top = Loaded("top.vorproduct");
  // The part starts read-only, so that the plan's right 2 really changes it to writable.
  part->SetReadOnly(1);
  EventCounter events;
  events.Watch(top);
  ASSERT_EQ(Store({{"p.vorpart", 0, 2}}), S_OK);
  VORListValVORUnicodeString paths;
  ASSERT_EQ(Reroute(paths), S_OK);
  EXPECT_FALSE(part->DocReadOnly());
  // One event arrives, and it names the product that uses the part, not the part whose right
  // changed.
  EXPECT_EQ(events.received, (std::vector<VORDocument*>{top}));
}

TEST_F(PlanTest, TheLightweightModeOfAnOverwrittenFileIsReset) {
  Build(std::vector<UnloadFileSpec>{{"p.vorpart"}, {"q.vorpart"}});
  // Only p is made known to the vault. Both files get the same plan and the same mode, so this is
  // the one thing that sets them apart below.
  VORPdmVault::Add(PathOf("p.vorpart"), VORUuid::Generate().UUID_to_chaine(), 1, "P");
  VORIDocEnvironment_var environment = VORDocEnvManager::GetEnvironment("Fenwick");
  VORIFenwickDocEnv_var fenwick(environment.get());
  ASSERT_TRUE(fenwick);
  // The mode is kept under the bare file name, without the folder.
  fenwick->SetLWMode("p.vorpart", 1);
  fenwick->SetLWMode("q.vorpart", 1);
  ASSERT_EQ(Store({{"p.vorpart", 1}, {"q.vorpart", 1}}), S_OK);
  VORListValVORUnicodeString paths;
  Reroute(paths);
  EXPECT_EQ(fenwick->GetLWMode("p.vorpart"), 0) << "the vault knows it";
  EXPECT_EQ(fenwick->GetLWMode("q.vorpart"), 1) << "unknown to the vault, still on disk";
}

// ---- re-routing ------------------------------------------------------------------------

// A product that places a part twice and a drawing of the part, the part open
// in an editor and replaced by a new revision at another path.
class RerouteTest : public PlanTest, public ::testing::WithParamInterface<int> {
protected:
  // Both revisions are on disk, but only the old one gets loaded, through the product and the
  // drawing. The editors are opened last because they need the loaded documents and the
  // application frame.
  void SetUp() override {
    PlanTest::SetUp();
    VORWorkspace ws(Workspace());
    ws.Part("p");
    // Two instances of one file: the product still lists the document it points at only once,
    // before and after the re-route, and gets a single event.
    ws.Product("top", {VORWorkspace::Instance("P.1", "p.vorpart"),
                       VORWorkspace::Instance("P.2", "p.vorpart")});
    ws.Drawing("p", {VORWorkspace::Sheet("S", {VORWorkspace::View("V", {"p.vorpart"})})});
    // Written but not opened, so if it is loaded later, the re-route has done it.
    ws.Part("p-b");
    top = Open("top.vorproduct");
    drawing = Open("p.vordrawing");
    VORApplicationFrame::CreateFrame();
    VORFrmLayout* layout = VORFrmLayout::GetCurrentLayout();
    layout->OpenEditor(Loaded("p.vorpart"));
    // Kept because the undo stack and the transaction lock are looked at through the product's
    // editor.
    topEditor = layout->OpenEditor(top)->GetEditor();
  }
  VORDocument* top = nullptr;
  VORDocument* drawing = nullptr;
  VORFrmEditor* topEditor = nullptr;
};

TEST_P(RerouteTest, PointsTheStayingDocumentsAtTheNewRevision) {
  const int flag = GetParam();
  EventCounter events;
  events.Watch(top);
  // The destination makes this a replacement at another path; the cases without one overwrite the
  // file in place.
  ASSERT_EQ(Store({{"p.vorpart", 1}}, 0, 0, {"p-b.vorpart"}), S_OK);
  EXPECT_EQ(Loaded("p.vorpart"), nullptr);
  std::filesystem::remove(Workspace() / "p.vorpart"); // the old revision leaves
  VORListValVORUnicodeString paths;
  EXPECT_EQ(Reroute(paths, flag), S_OK);

  VORDocument* next = Loaded("p-b.vorpart");
  ASSERT_NE(next, nullptr) << "the product loads the new revision";
  EXPECT_EQ(top->IsPointingAt(), (VORListPtrVORDocument{next}));
  EXPECT_EQ(drawing->IsPointingAt(), (VORListPtrVORDocument{next}));
  // The stored file name has to follow as well as the loaded pointer, or the product would look
  // for the old revision the next time it is opened.
  EXPECT_EQ(FileNames(top->PointedFileNames()), (std::vector<std::string>{"p-b.vorpart"}));
  // The re-route alone leaves the product as it was when the flag is set.
  EXPECT_EQ(top->GetDirtyStatus(), flag ? VOROmbDocNotModified : VOROmbDocModified);
  // Transactions were locked meanwhile: nothing went into the undo stack.
  EXPECT_EQ(topEditor->GetNoEngine()->GetSize(), flag ? 0 : 1);
  // The lock must be gone after the operation whatever the flag, or the user's next edit could not
  // be recorded.
  EXPECT_FALSE(topEditor->GetNoEngine()->AreTransactionsLocked());
  // The part's editor, closed by the unload, shows the new revision.
  EXPECT_NE(VORAfrGetEditorFromDocument(next), nullptr);
  // Every document hears that what it points at may be another revision.
  EXPECT_EQ(events.received, (std::vector<VORDocument*>{top}));
}

// The whole test runs once for each flag value.
INSTANTIATE_TEST_SUITE_P(TransactionsFlag, RerouteTest, ::testing::Values(0, 1));

// What stands in the way of a re-route, and whether it fails the operation.
struct RerouteFailureCase {
  const char* name;
  const char* destination; // of the replaced p.vorpart
  bool lockUser;           // top.vorproduct is locked
  bool panel;              // reroute panel switch
  HRESULT result;
  // How many dialogs the second step shows; those of the first are cleared before counting.
  int dialogs;
};

class RerouteFailureTest : public PlanTest,
                           public ::testing::WithParamInterface<RerouteFailureCase> {};

TEST_P(RerouteFailureTest, KnownErrorsAreForgivenUnknownOnesFail) {
  const RerouteFailureCase& c = GetParam();
  if (c.panel) VORSetEnv("BRASK_FENWICK_DISPLAY_REROUTE_PANEL", "1");
  Build(std::vector<UnloadFileSpec>{{"p.vorpart"}, {"top.vorproduct", {"p.vorpart"}}});
  // Writes both destinations that should exist; nowhere.vorpart is left out on purpose, so that
  // its row meets a missing file.
  WriteFile("p-b.vorpart", R"({"format": 1, "type": "VORPart"})");
  WriteFile("p-b.vorproduct", R"({"format": 1, "type": "VORProduct"})");
  MakeEngineCurrent();
  VORApplicationFrame::CreateFrame();
  ASSERT_EQ(Store({{"p.vorpart", 1}}, 0, 0, {c.destination}), S_OK);
  // Locked only after Store, so that the lock stands in the way of the re-route and not of the
  // unload.
  if (c.lockUser) Loaded("top.vorproduct")->Lock();
  VORDialogs::ClearRecorded();
  VORListValVORUnicodeString paths;
  EXPECT_EQ(Reroute(paths), c.result);
  EXPECT_EQ(static_cast<int>(VORDialogs::Recorded().size()), c.dialogs);
  // Forgiven or not, a re-route that did not take place leaves the product naming the old file.
  EXPECT_EQ(FileNames(Loaded("top.vorproduct")->PointedFileNames()),
            (std::vector<std::string>{"p.vorpart"}));
}

// Another document type and a locked user are known errors: the result is S_OK and no dialog
// appears. The panel switch turns the same lock into E_FAIL with one dialog. A missing destination
// is an unknown error and fails without a dialog, even with the panel off.
const RerouteFailureCase kRerouteFailureCases[] = {
    {"ADocumentOfAnotherType", "p-b.vorproduct", false, false, S_OK, 0},
    {"ALockedUser", "p-b.vorpart", true, false, S_OK, 0},
    {"ALockedUserWithThePanel", "p-b.vorpart", true, true, E_FAIL, 1},
    {"AMissingDestination", "nowhere.vorpart", false, false, E_FAIL, 0},
};

std::string RerouteFailureCaseName(const ::testing::TestParamInfo<RerouteFailureCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Failures, RerouteFailureTest, ::testing::ValuesIn(kRerouteFailureCases),
                         RerouteFailureCaseName);

// A missing destination fails the re-route when the reporter starts without unknown errors. Here
// one is there beforehand, and the same situation gives S_OK, so the result depends on what was
// reported before the operation.
TEST_F(PlanTest, AnUnknownErrorAlreadyThereDoesNotFailTheReroute) {
  Build(std::vector<UnloadFileSpec>{{"p.vorpart"}, {"top.vorproduct", {"p.vorpart"}}});
  VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
  VORError_var other(new VORError(1, "Other", "Elsewhere"));
  // Has to be reported before the plan is carried out, to count as already there.
  reporter->Report(nullptr, other.get());
  ASSERT_EQ(Store({{"p.vorpart", 1}}, 0, 0, {"nowhere.vorpart"}), S_OK);
  VORListValVORUnicodeString paths;
  EXPECT_EQ(Reroute(paths), S_OK);
  // Starts at 7, so that the 1 below, which stands for an unknown error in the reporter, must come
  // from the call. The return value only says that the look at the log worked.
  int flag = 7;
  EXPECT_EQ(M::IntrospectLogError(flag), S_OK);
  EXPECT_EQ(flag, 1);
}

} // namespace
