// Unloading documents one by one and as a bunch: the bunch test with its
// status bits, the status texts, the critical message, and the unloads
// themselves over small sessions of document files.
#include "UnloadTestSession.h"
#include "VORApplicationFrame.h"
#include "VORDialogs.h"
#include "VORFrmEditor.h"
#include "VORMsgCatalog.h"
#include "VORPdiEngineManager.h"
#include "VORPdiUnload.h"
#include "VORPdiUnloadDocuments.h"
#include "VORPdmVault.h"
#include "VORReporter.h"
#include "VORSystemServices.h"

#include <functional>
#include <utility>
#include <vector>

namespace {

// A document of a bunch session: bunch tables give no links.
struct Spec : UnloadFileSpec {
  // The empty braces stand for the links argument of the base, so a table entry such as
  // {"q.vorpart", {}, 3, true} reads as file, placed files, dirty status and lock. A bare
  // {"p.vorpart"} is an unmodified, unlocked document that places nothing.
  Spec(const char* file, std::vector<std::string> places = {}, int status = 0, bool locked = false)
      : UnloadFileSpec(file, std::move(places), {}, status, locked) {}
};

// Base of the fixtures below. It turns file names into document lists for the calls under test,
// and turns their parallel outputs back into name and status pairs that can be compared with a
// table.
class BunchSessionTest : public UnloadSessionTest {
protected:
  // Tables written in place ({{"p.vorpart"}, ...}) need the element type named.
  void Build(const std::vector<Spec>& specs) { UnloadSessionTest::Build(specs); }
  // Each file must be loaded when this is called: Loaded gives null for a document that has left
  // the session, and that null would go into the list as a member. Tests that want a null or an
  // unloaded document add it to the list themselves.
  VORListPtrVORDocument List(const std::vector<std::string>& files) {
    VORListPtrVORDocument list;
    for (const std::string& file : files)
      list.Append(Loaded(file));
    return list;
  }
  // The file names and statuses of a bunch test's outputs, in order.
  static std::vector<std::pair<std::string, int>> Named(const VORRawCollint& statuses,
                                                        const VORListPtrVORDocument& documents) {
    std::vector<std::pair<std::string, int>> named;
    // The host's lists count from 1, so the loop runs up to and including Size(). Every document
    // must be non-null, since its storage name is read.
    for (int i = 1; i <= documents.Size(); ++i) {
      // A status list shorter than the document list shows up as -1 in the comparison instead of
      // being read past its end.
      named.emplace_back(VORGetFileName(documents[i]->StorageName()).str(),
                         i <= statuses.Size() ? statuses[i] : -1);
    }
    return named;
  }
  // Needs an existing session, because the manager is reached through the current one. A failed
  // ASSERT here leaves only this helper, not the calling test, which then goes on without an
  // engine.
  static void MakeEngineCurrent() {
    VORIPdiEngineManager_var manager(VORSession::GetPtrSession());
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->SetCurrentEngine("LUMEngine"), S_OK);
  }
  static VORUnicodeString Text(const std::string& key) {
    return VORMsgCatalog::BuildMessage("VORTrellanIntegration", VORString(key), nullptr, 0, "");
  }
  // The number is the value of a single bit, or 0, not a position: the keys run Status0, Status1,
  // Status2, Status4, Status8, Status16. A combined status such as 6 has to be put together from
  // the texts of 2 and 4.
  static VORUnicodeString StatusText(int number) {
    return Text("BunchUnloadDocStatus.Status" + std::to_string(number) + ".Text");
  }
};

// ---- the bunch test ---------------------------------------------------------------

struct BunchCase {
  const char* name;
  // The whole session, including documents outside the bunch; their dirty status and what they
  // place decide whether they hold a member back.
  std::vector<Spec> files;
  // The files handed to the bunch test, in the order of the list.
  std::vector<std::string> bunch;
  // Expected verdict: 1 when the bunch can go, 0 when something stops it.
  unsigned char unloadable;
  // Expected records in order, each a file with its combined status bits. Besides members, it can
  // name outsiders that stop the bunch and documents that the bunch places.
  std::vector<std::pair<std::string, int>> statuses;
};

class BunchTest : public BunchSessionTest, public ::testing::WithParamInterface<BunchCase> {};

TEST_P(BunchTest, RecordsWhatStandsInTheWay) {
  const BunchCase& c = GetParam();
  Build(c.files);
  VORListPtrVORDocument bunch = List(c.bunch);
  // The three outputs start with leftovers (7, 99 and a null document), so a passing case also
  // shows that the call replaces what was there and does not append to it.
  unsigned char unloadable = 7;
  VORRawCollint statuses{99};
  VORListPtrVORDocument documents{nullptr};
  EXPECT_EQ(VORPdiUnloadDocuments::IsBunchUnloadable(bunch, unloadable, statuses, documents), S_OK);
  EXPECT_EQ(unloadable, c.unloadable);
  // Checked apart from the pairs because Named walks the documents only: surplus statuses would
  // otherwise go unnoticed.
  EXPECT_EQ(statuses.Size(), documents.Size());
  EXPECT_EQ(Named(statuses, documents), c.statuses);
}

// In the records, dirty status 3 gives bit 8, status 1 gives 16 and status 2 gives 32. Bit 2 is
// added to a member held by a modified outsider, so a modified part under a modified product gets
// 2 + 8 = 10, and one with dirty status 2 gets 2 + 32 = 34. A locked member gets 2 + 4 = 6 without
// its modification bit, and the other members are then not recorded. Outsiders with dirty status 0
// or 2 do not stop a bunch.
const BunchCase kBunchCases[] = {
    {"ALockedMemberStopsTheBunchAndAloneGetsAStatus",
     {{"p.vorpart", {}, 3}, {"q.vorpart", {}, 3, true}, {"r.vorpart", {}, 1}},
     {"p.vorpart", "q.vorpart", "r.vorpart"},
     0,
     {{"q.vorpart", 6}}},
    {"UnloadableMembersAreReportedWithTheirModifications",
     {{"p.vorpart", {}, 3}, {"q.vorpart", {}, 1}, {"r.vorpart", {}, 2}, {"s.vorpart", {}, 0}},
     {"p.vorpart", "q.vorpart", "r.vorpart", "s.vorpart"},
     1,
     {{"p.vorpart", 8}, {"q.vorpart", 16}, {"r.vorpart", 32}}},
    {"AMemberHeldByAModifiedOutsiderStopsTheBunch",
     {{"p.vorpart", {}, 3}, {"top.vorproduct", {"p.vorpart"}, 3}},
     {"p.vorpart"},
     0,
     {{"p.vorpart", 10}, {"top.vorproduct", 8}}},
    {"AnOutsiderModifiedBySynchroStopsTheBunch",
     {{"p.vorpart", {}, 2}, {"top.vorproduct", {"p.vorpart"}, 1}},
     {"p.vorpart"},
     0,
     {{"p.vorpart", 34}, {"top.vorproduct", 16}}},
    {"OutsidersAreFoundThroughUnmodifiedUsers",
     {{"p.vorpart", {}, 3},
      {"sub.vorproduct", {"p.vorpart"}, 0},
      {"top.vorproduct", {"sub.vorproduct"}, 3}},
     {"p.vorpart"},
     0,
     {{"p.vorpart", 10}, {"top.vorproduct", 8}}},
    {"AModifiedUserInsideTheBunchGoesWithIt",
     {{"p.vorpart", {}, 3}, {"top.vorproduct", {"p.vorpart"}, 3}},
     {"p.vorpart", "top.vorproduct"},
     1,
     {{"p.vorpart", 8}, {"top.vorproduct", 8}}},
    {"AnOutsiderThatIsOnlyDirtyThroughLinksGetsNoStatus",
     {{"p.vorpart", {}, 0},
      {"top.vorproduct", {"p.vorpart"}, 3},
      {"assy.vorproduct", {"top.vorproduct"}, 2}},
     {"top.vorproduct"},
     1,
     {{"top.vorproduct", 8}}},
    {"ModificationsOfTheExtensionAreRecorded",
     {{"p.vorpart", {}, 3},
      {"sub.vorproduct", {"p.vorpart"}, 2},
      {"top.vorproduct", {"sub.vorproduct"}, 2}},
     {"top.vorproduct"},
     1,
     {{"top.vorproduct", 32}, {"sub.vorproduct", 32}, {"p.vorpart", 8}}},
    // Each document before what it places, what a document places in its
    // order, a document met twice recorded once: a.vorproduct's branch whole
    // before b.vorproduct's.
    {"TheExtensionIsWalkedDepthFirstInTheOrderOfPlacing",
     {{"e.vorpart", {}, 3},
      {"d.vorpart", {}, 3},
      {"c.vorproduct", {"e.vorpart"}, 3},
      {"b.vorproduct", {"c.vorproduct", "d.vorpart"}, 3},
      {"a.vorproduct", {"c.vorproduct"}, 3},
      {"top.vorproduct", {"a.vorproduct", "b.vorproduct"}, 0}},
     {"top.vorproduct"},
     1,
     {{"a.vorproduct", 8},
      {"c.vorproduct", 8},
      {"e.vorpart", 8},
      {"b.vorproduct", 8},
      {"d.vorpart", 8}}},
};

// GoogleTest puts this into the test's name, so each row needs a unique name made of letters and
// digits.
std::string BunchCaseName(const ::testing::TestParamInfo<BunchCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Bunches, BunchTest, ::testing::ValuesIn(kBunchCases), BunchCaseName);

// Fixture for the tests without a parameter. It serves all the sections below, from the bunch test
// to the unloading of lists.
class BunchEdgeTest : public BunchSessionTest {};

// A chain of products, each placing the next, deeper than any stack of calls
// would hold: the bunch's extension (what it places) and the documents
// outside it (what places it) are found through the whole chain.
TEST_F(BunchEdgeTest, AChainOfAnyDepthIsWalkedBothWays) {
  // Large enough that a walk calling itself once per level would risk running out of stack; an
  // implementation has to keep its own list of documents still to visit.
  constexpr int kDepth = 50000;
  std::vector<Spec> chain;
  for (int i = 0; i < kDepth; ++i) {
    // c0 places c1, c1 places c2, and so on; the last product, c49999, places leaf.vorpart and so
    // ends the chain.
    std::string next =
        i + 1 < kDepth ? "c" + std::to_string(i + 1) + ".vorproduct" : "leaf.vorpart";
    chain.push_back({("c" + std::to_string(i) + ".vorproduct").c_str(), {next}});
  }
  // The leaf is the one modified document at first, so a record for it proves that the walk down
  // reached the end.
  chain.push_back({"leaf.vorpart", {}, 3});
  Build(chain);
  unsigned char unloadable = 7;
  VORRawCollint statuses;
  VORListPtrVORDocument documents;
  VORListPtrVORDocument top = List({"c0.vorproduct"});
  ASSERT_EQ(VORPdiUnloadDocuments::IsBunchUnloadable(top, unloadable, statuses, documents), S_OK);
  EXPECT_EQ(unloadable, 1);
  // The 50000 products are unmodified and leave no record; what remains is the leaf with bit 8.
  EXPECT_EQ(Named(statuses, documents),
            (std::vector<std::pair<std::string, int>>{{"leaf.vorpart", 8}}));

  // The modified part alone: the modified top, far above it, holds it.
  Loaded("c0.vorproduct")->SetDirtyStatus(VOROmbDocModified);
  // Now the bunch is the bottom of the chain and the walk goes upwards. The outputs of the first
  // call are reused, so unloadable has to change from 1 to 0.
  VORListPtrVORDocument leaf = List({"leaf.vorpart"});
  ASSERT_EQ(VORPdiUnloadDocuments::IsBunchUnloadable(leaf, unloadable, statuses, documents), S_OK);
  EXPECT_EQ(unloadable, 0);
  // The leaf has 8 for its own modification plus 2 for being held, which makes 10. The modified
  // top follows with 8, while the unmodified products between them are passed through without a
  // record.
  EXPECT_EQ(Named(statuses, documents),
            (std::vector<std::pair<std::string, int>>{{"leaf.vorpart", 10}, {"c0.vorproduct", 8}}));
}

TEST_F(BunchEdgeTest, AnEmptyBunchLeavesEveryOutputAlone) {
  VORListPtrVORDocument bunch;
  unsigned char unloadable = 7;
  VORRawCollint statuses{99};
  VORListPtrVORDocument documents{nullptr};
  // An empty bunch succeeds without giving a verdict: 7, 99 and the single null entry all survive.
  // A caller that may pass an empty list must therefore set its outputs beforehand.
  EXPECT_EQ(VORPdiUnloadDocuments::IsBunchUnloadable(bunch, unloadable, statuses, documents), S_OK);
  EXPECT_EQ(unloadable, 7);
  EXPECT_EQ(statuses, VORRawCollint{99});
  EXPECT_EQ(documents.Size(), 1);
}

TEST_F(BunchEdgeTest, NothingOfOneTestReachesTheNext) {
  // The locked p.vorpart makes the first bunch fail with one record, which gives the second call
  // something to clear.
  Build({{"p.vorpart", {}, 3, true}, {"q.vorpart", {}, 3}, {"r.vorpart", {}, 0}});
  VORListPtrVORDocument first = List({"p.vorpart", "q.vorpart"});
  VORListPtrVORDocument second = List({"r.vorpart"});
  second.Append(nullptr); // null members are ignored
  unsigned char unloadable = 0;
  VORRawCollint statuses;
  VORListPtrVORDocument documents;
  ASSERT_EQ(VORPdiUnloadDocuments::IsBunchUnloadable(first, unloadable, statuses, documents), S_OK);
  ASSERT_EQ(statuses.Size(), 1);
  // The second bunch is one unmodified document and a null. The same output variables are passed
  // again, so the verdict must turn from 0 to 1 and both lists must become empty.
  EXPECT_EQ(VORPdiUnloadDocuments::IsBunchUnloadable(second, unloadable, statuses, documents),
            S_OK);
  EXPECT_EQ(unloadable, 1);
  EXPECT_EQ(statuses.Size(), 0);
  EXPECT_EQ(documents.Size(), 0);
}

// ---- status texts -------------------------------------------------------------------

TEST_F(BunchEdgeTest, StatusTextsFollowTheBitsInOrder) {
  Build({{"a.vorpart"}, {"b.vorpart"}, {"c.vorpart"}, {"d.vorpart"}, {"e.vorpart"}});
  // Status 0 has a text of its own, used when no bit is set at all. The loop makes sure that the
  // comparisons below do not pass merely because a text is empty.
  for (int number : {0, 1, 2, 4, 8, 16})
    EXPECT_FALSE(StatusText(number).IsEmpty()) << number;

  // The old entry must disappear: five documents have to give exactly five messages.
  VORListValVORUnicodeString messages{"old"};
  // Bits are spelled out from low to high: 6 gives the texts of 2 and 4, 8 | 16 gives those of 8
  // and 16, and 1 | 32 gives just that of 1. A status of 32 is not zero, so it does not get the
  // text of status 0 either.
  VORPdiUnloadDocuments::ConstructErrorMsgForAllDocs(
      {0, 6, 32, 8 | 16, 1 | 32},
      List({"a.vorpart", "b.vorpart", "c.vorpart", "d.vorpart", "e.vorpart"}), messages);
  ASSERT_EQ(messages.Size(), 5);
  EXPECT_EQ(messages[1], "a.vorpart" + StatusText(0));
  EXPECT_EQ(messages[2], "b.vorpart" + StatusText(2) + StatusText(4));
  EXPECT_EQ(messages[3], VORUnicodeString("c.vorpart")); // bit 32 has no text
  EXPECT_EQ(messages[4], "d.vorpart" + StatusText(8) + StatusText(16));
  EXPECT_EQ(messages[5], "e.vorpart" + StatusText(1));
}

// Each bit's text says what the bit means whatever set it: a locked document
// that nothing else uses is not said to be used by another.
TEST_F(BunchEdgeTest, TheTextsOfALockedDocumentAloneSayOnlyWhatHolds) {
  Build({{"a.vorpart"}});
  Loaded("a.vorpart")->Lock();
  VORListPtrVORDocument bunch = List({"a.vorpart"});
  unsigned char unloadable = 1;
  VORRawCollint statuses;
  VORListPtrVORDocument documents;
  ASSERT_EQ(VORPdiUnloadDocuments::IsBunchUnloadable(bunch, unloadable, statuses, documents), S_OK);
  // Nothing places this document, yet the lock alone gives 2 + 4. The message below is made from
  // these very outputs, so the test stops here if they differ.
  ASSERT_EQ(statuses, VORRawCollint{6});
  VORListValVORUnicodeString messages;
  VORPdiUnloadDocuments::ConstructErrorMsgForAllDocs(statuses, documents, messages);
  // The wording is written out here instead of being fetched through StatusText, so a change to
  // the catalog texts of bits 2 or 4 that alters their meaning is noticed.
  EXPECT_EQ(messages, VORListValVORUnicodeString{"a.vorpart (not unloadable by itself) (locked)"});
}

TEST_F(BunchEdgeTest, StatusTextsNeedParallelLists) {
  Build({{"a.vorpart"}, {"b.vorpart"}});
  VORListValVORUnicodeString messages{"kept"};
  // Three statuses for two documents cannot be paired, so the call leaves the messages as they
  // were instead of clearing them. Two empty lists have the same effect.
  VORPdiUnloadDocuments::ConstructErrorMsgForAllDocs({2, 4, 8}, List({"a.vorpart", "b.vorpart"}),
                                                     messages);
  EXPECT_EQ(messages, VORListValVORUnicodeString{"kept"});
  VORPdiUnloadDocuments::ConstructErrorMsgForAllDocs({}, {}, messages);
  EXPECT_EQ(messages, VORListValVORUnicodeString{"kept"});
  // A null document is skipped, the others still get their line.
  VORListPtrVORDocument withNull = List({"a.vorpart"});
  // With the null the lists are parallel again, two and two, so the call goes ahead and replaces
  // the kept entry. Messages can thus be fewer than documents and must not be matched to them by
  // index.
  withNull.Append(nullptr);
  VORPdiUnloadDocuments::ConstructErrorMsgForAllDocs({2, 4}, withNull, messages);
  EXPECT_EQ(messages, VORListValVORUnicodeString{"a.vorpart" + StatusText(2)});
}

TEST_F(BunchEdgeTest, TheDocumentIsNamedByThePdmWhenItKnowsIt) {
  Build({{"a.vorpart"}, {"b.vorpart"}});
  // The vault is given the full path of a.vorpart, and its name for the document then replaces the
  // file name in the message. b.vorpart was never added and keeps its file name.
  ASSERT_EQ(VORPdmVault::Add((Workspace() / "a.vorpart").string(), "", 1, "PRT-0001 A"), S_OK);
  VORListValVORUnicodeString messages;
  VORPdiUnloadDocuments::ConstructErrorMsgForAllDocs({8, 8}, List({"a.vorpart", "b.vorpart"}),
                                                     messages);
  ASSERT_EQ(messages.Size(), 2);
  EXPECT_EQ(messages[1], "PRT-0001 A" + StatusText(8));
  EXPECT_EQ(messages[2], "b.vorpart" + StatusText(8));
}

struct CatalogCase {
  const char* name;
  // False stands for batch: neither a frame nor an editor is made.
  bool interactive;
  const char* command; // activated in the current editor; null for none
  bool rollBack;       // LUM_OPEN_004 defined
  // Whether the catalog document gets its line; the part beside it gets one in every case.
  bool shown;
};

// Both documents carry the same status 8, so a missing line can only come from the catalog rule
// and the state of the session.
class CatalogMessageTest : public BunchSessionTest,
                           public ::testing::WithParamInterface<CatalogCase> {};

TEST_P(CatalogMessageTest, CatalogDocumentsTouchedWhileSelectingAreSkipped) {
  const CatalogCase& c = GetParam();
  if (c.rollBack) VORSetEnv("LUM_OPEN_004", "");
  Build({{"parts.catalog"}, {"a.vorpart"}});
  if (c.interactive) {
    VORApplicationFrame::CreateFrame();
    // The active command belongs to the editor, so one has to be open. It shows the part, which
    // means that the catalog is not skipped for being the document on screen.
    VORFrmWindow* window = VORFrmLayout::GetCurrentLayout()->OpenEditor(Loaded("a.vorpart"));
    ASSERT_NE(window, nullptr);
    if (c.command) {
      ASSERT_EQ(window->GetEditor()->GetCommandSelector()->ActivateCommand(c.command), S_OK);
    } else {
      // Clears whatever command the editor may have opened with, so the case really has none
      // active.
      window->GetEditor()->GetCommandSelector()->DeactivateAll();
    }
  }
  VORListValVORUnicodeString messages;
  VORPdiUnloadDocuments::ConstructErrorMsgForAllDocs({8, 8}, List({"parts.catalog", "a.vorpart"}),
                                                     messages);
  VORListValVORUnicodeString expected;
  if (c.shown) expected.Append("parts.catalog" + StatusText(8));
  expected.Append("a.vorpart" + StatusText(8));
  EXPECT_EQ(messages, expected);
}

// The first row is the one that skips the catalog: interactive, Select active and LUM_OPEN_004 not
// set. The rows after it each take away one of these conditions and expect the line to be back.
const CatalogCase kCatalogCases[] = {
    {"SelectingSkipsIt", true, "Select", false, false},
    {"SelectingWithTheRollBackShowsIt", true, "Select", true, true},
    {"AnotherCommandShowsIt", true, "VORPdiInsertComponent", false, true},
    {"NoActiveCommandShowsIt", true, nullptr, false, true},
    {"BatchShowsIt", false, nullptr, false, true},
};

std::string CatalogCaseName(const ::testing::TestParamInfo<CatalogCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Catalogs, CatalogMessageTest, ::testing::ValuesIn(kCatalogCases),
                         CatalogCaseName);

// ---- critical message -----------------------------------------------------------------

TEST_F(BunchEdgeTest, TheCriticalMessageShowsErrorsThenNames) {
  // The order matters: MakeEngineCurrent looks up the engine manager in the session, so the
  // session comes first. The frame supplies the main window that becomes the dialog's parent.
  VORSession::Create_Session("unload");
  MakeEngineCurrent();
  VORApplicationFrame::CreateFrame();
  // The record of dialogs is shared by the whole program, so it is emptied before the call to make
  // the count below mean this dialog alone.
  VORDialogs::ClearRecorded();
  VORListValVORUnicodeString names{"top.vorproduct", "p.vorpart"};
  VORListValVORUnicodeString errors{"p.vorpart : is locked."};
  VORString prefix = "CriticalErrorBunchUnload";
  VORPdiUnloadDocuments::DisplayCriticalMessage(names, errors, prefix);

  ASSERT_EQ(VORDialogs::Recorded().size(), 1u);
  const VORDialogRecord& shown = VORDialogs::Recorded()[0];
  EXPECT_EQ(shown.name, "Critical Error on Unload");
  EXPECT_EQ(shown.parentName, "MainWindow");
  EXPECT_EQ(shown.style, 0x10100200u);
  EXPECT_EQ(shown.title, Text("CriticalError.Title"));
  // The prefix selects the Intro, Connect and Msg texts, whereas the title comes from a key that
  // does not depend on it. Errors are put between Intro and Connect and names between Connect and
  // Msg, each entry ending with a line break.
  EXPECT_EQ(shown.text, Text("CriticalErrorBunchUnload.Intro.Text") + "p.vorpart : is locked.\n" +
                            Text("CriticalErrorBunchUnload.Connect.Text") +
                            "top.vorproduct\np.vorpart\n" +
                            Text("CriticalErrorBunchUnload.Msg.Text"));
  EXPECT_EQ(VORDialogs::PendingDestructions(), 1);
}

TEST_F(BunchEdgeTest, TheCriticalMessageFallsBackOnItsDefaultTexts) {
  VORSession::Create_Session("unload");
  MakeEngineCurrent();
  VORDialogs::ClearRecorded();
  // The names stay empty and the prefix has no texts in the catalog, so what is shown is made of
  // the built-in texts and the two errors.
  VORListValVORUnicodeString names, errors{"e1", "e2"};
  VORString prefix = "NoSuchPrefix";
  VORPdiUnloadDocuments::DisplayCriticalMessage(names, errors, prefix);

  ASSERT_EQ(VORDialogs::Recorded().size(), 1u);
  const VORDialogRecord& shown = VORDialogs::Recorded()[0];
  EXPECT_EQ(shown.parentName, ""); // batch: no main window
  // The default opening line comes first, then e1 and e2 on lines of their own. With no names to
  // list, only blank lines separate them from the default closing text.
  EXPECT_EQ(shown.text, VORUnicodeString("Warning!\ne1\ne2\n\n\nThe operation in progress has "
                                         "probably failed. You should cancel it if possible.\n "
                                         "You had better disconnect Trellan and exit BRASK!"));
}

TEST_F(BunchEdgeTest, NoCriticalMessageWithoutUserInterface) {
  VORDialogs::ClearRecorded();
  VORListValVORUnicodeString names{"a"}, errors{"b"};
  VORString prefix = "CriticalErrorBunchUnload";
  // The lists and the prefix would give a full message, and the test before this one shows a
  // dialog without a frame. What is lacking here is the session with its current engine, and that
  // is enough to keep the dialog away.
  VORPdiUnloadDocuments::DisplayCriticalMessage(names, errors, prefix); // no engine
  EXPECT_TRUE(VORDialogs::Recorded().empty());
}

// ---- unloading one document -------------------------------------------------------------

struct UnloadCase {
  const char* name;
  std::vector<Spec> files;
  std::string document;
  bool inEditor; // interactive, with the document shown in an editor
  // 0 respects the refusal, 1 forces the unload and reports it in the status, and any other value,
  // such as 2, unloads but leaves the refusal in the status.
  int force;
  HRESULT result;
  // 0 when nothing speaks against the unload, 1 when it is refused, 5 when force 1 was given
  // against a refusal. It does not tell whether the document went: the locked part gives 5
  // together with E_FAIL, so the result has to be read as well.
  int status;
  // 1 when an editor of the document was closed. This too is separate from the unload, since a
  // catalog loses its editor but stays loaded.
  int editorClosed;
  std::vector<std::string> gone;   // unloaded afterwards
  std::vector<std::string> loaded; // still loaded afterwards
};

class UnloadOneTest : public BunchSessionTest, public ::testing::WithParamInterface<UnloadCase> {};

TEST_P(UnloadOneTest, ChecksClosesAndUnloads) {
  const UnloadCase& c = GetParam();
  Build(c.files);
  VORDocument* document = Loaded(c.document);
  if (c.inEditor) {
    VORApplicationFrame::CreateFrame();
    ASSERT_NE(VORFrmLayout::GetCurrentLayout()->OpenEditor(document), nullptr);
  }
  // The value 7 is expected in no row, so both outputs are shown to be written in every case.
  int status = 7, editorClosed = 7;
  EXPECT_EQ(VORPdiUnload(document, status, editorClosed, c.force), c.result);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(editorClosed, c.editorClosed);
  for (const std::string& file : c.gone)
    EXPECT_EQ(Loaded(file), nullptr) << file;
  for (const std::string& file : c.loaded)
    EXPECT_NE(Loaded(file), nullptr) << file;
  // An editor should remain exactly when one was opened and not reported closed. inEditor is part
  // of the condition because editorClosed is also 0 when there was no editor to close.
  EXPECT_EQ(VORAfrGetEditorFromDocument(document) != nullptr, c.inEditor && c.editorClosed == 0);
}

// Modification counts differently for products and parts: a product with dirty status 3 is refused
// unless forced, while a part with the same status goes at once, even from under an unmodified
// product. A forced product takes along the unmodified part that only it placed, but the modified
// q.vorpart stays. A lock is beyond the reach of force.
const UnloadCase kUnloadCases[] = {
    {"ARefusedProductStaysWithItsEditor",
     {{"p.vorpart"}, {"top.vorproduct", {"p.vorpart"}, 3}},
     "top.vorproduct",
     true,
     0,
     E_FAIL,
     1,
     0,
     {},
     {"top.vorproduct", "p.vorpart"}},
    {"ForceUnloadsAModifiedProductAndWhatOnlyItNeeded",
     {{"p.vorpart"}, {"q.vorpart", {}, 3}, {"top.vorproduct", {"p.vorpart", "q.vorpart"}, 3}},
     "top.vorproduct",
     true,
     1,
     S_OK,
     5,
     1,
     {"top.vorproduct", "p.vorpart"},
     {"q.vorpart"}},
    {"ForceWithoutEditor",
     {{"p.vorpart"}, {"top.vorproduct", {"p.vorpart"}, 3}},
     "top.vorproduct",
     false,
     1,
     S_OK,
     5,
     0,
     {"top.vorproduct", "p.vorpart"},
     {}},
    {"AnyOtherForceUnloadsButKeepsTheRefusalStatus",
     {{"top.vorproduct", {}, 3}},
     "top.vorproduct",
     false,
     2,
     S_OK,
     1,
     0,
     {"top.vorproduct"},
     {}},
    {"AnUnloadablePartLeavesItsUnmodifiedUserLoaded",
     {{"p.vorpart", {}, 3}, {"top.vorproduct", {"p.vorpart"}, 0}},
     "p.vorpart",
     false,
     0,
     S_OK,
     0,
     0,
     {"p.vorpart"},
     {"top.vorproduct"}},
    {"APartInAnEditorUsedByAProductIsUnloadedByTheHost",
     {{"p.vorpart", {}, 0}, {"top.vorproduct", {"p.vorpart"}, 0}},
     "p.vorpart",
     true,
     0,
     S_OK,
     0,
     1,
     {"p.vorpart"},
     {"top.vorproduct"}},
    {"ACatalogStaysLoaded",
     {{"parts.catalog"}},
     "parts.catalog",
     true,
     0,
     S_OK,
     0,
     1,
     {},
     {"parts.catalog"}},
    {"ALockedDocumentIsRefusedByTheHostEvenWhenForced",
     {{"p.vorpart", {}, 0, true}},
     "p.vorpart",
     false,
     1,
     E_FAIL,
     5,
     0,
     {},
     {"p.vorpart"}},
};

std::string UnloadCaseName(const ::testing::TestParamInfo<UnloadCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Documents, UnloadOneTest, ::testing::ValuesIn(kUnloadCases),
                         UnloadCaseName);

TEST_F(BunchEdgeTest, UnloadOfNothingAndOfWhatAlreadyLeft) {
  int status = 7, editorClosed = 7;
  // Even with force a null document fails, but both outputs are still reset to 0.
  EXPECT_EQ(VORPdiUnload(nullptr, status, editorClosed, 1), E_FAIL);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(editorClosed, 0);

  Build({{"p.vorpart"}});
  VORDocument* part = Loaded("p.vorpart");
  ASSERT_EQ(part->GetSession()->UnloadDocument(part), S_OK);
  // Set back to 7, because the first call left zeros that would hide outputs the second call did
  // not write.
  status = editorClosed = 7;
  // A document that has already left the session counts as success with nothing done, unlike a
  // null one.
  EXPECT_EQ(VORPdiUnload(part, status, editorClosed, 0), S_OK);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(editorClosed, 0);
}

TEST_F(BunchEdgeTest, UnloadEmptiesTheUndoStackEvenWithoutEditor) {
  Build({{"p.vorpart"}, {"q.vorpart"}});
  VORApplicationFrame::CreateFrame();
  VORFrmWindow* window = VORFrmLayout::GetCurrentLayout()->OpenEditor(Loaded("q.vorpart"));
  VORDiaNoEngine* undo = window->GetEditor()->GetNoEngine();
  // The editor shows q.vorpart, but its undo stack now holds a step that concerns p.vorpart. Left
  // there, that step would refer to a document no longer in the session.
  ASSERT_EQ(undo->Record("Move", {Loaded("p.vorpart")}), S_OK);
  int status = 0, editorClosed = 0;
  EXPECT_EQ(VORPdiUnload(Loaded("p.vorpart"), status, editorClosed, 0), S_OK);
  // p.vorpart has no editor of its own, so none is reported closed; the stack of the other
  // document's editor is emptied all the same.
  EXPECT_EQ(editorClosed, 0);
  EXPECT_EQ(undo->GetSize(), 0);
}

TEST_F(BunchEdgeTest, AReporterThatCannotBeMadeFailsTheUnload) {
  Build({{"p.vorpart"}});
  VORReporterServices::SetCreationFailure(true);
  int status = 7, editorClosed = 7;
  EXPECT_EQ(VORPdiUnload(Loaded("p.vorpart"), status, editorClosed, 0), E_FAIL);
  // The failure has to come before the unload itself: the document is still in the session.
  EXPECT_NE(Loaded("p.vorpart"), nullptr);
}

// ---- unloading a list -------------------------------------------------------------------

TEST_F(BunchEdgeTest, UnloadDocumentsClosesEditorsAndKeepsCatalogs) {
  Build({{"p.vorpart"}, {"q.vorpart"}, {"gone.vorpart"}, {"parts.catalog"}});
  // The pointer is taken before the unload, since Loaded gives null afterwards, and a null entry
  // would make the whole call fail instead of testing a document that has left.
  VORDocument* gone = Loaded("gone.vorpart");
  ASSERT_EQ(gone->GetSession()->UnloadDocument(gone), S_OK);
  VORApplicationFrame::CreateFrame();
  VORFrmLayout* layout = VORFrmLayout::GetCurrentLayout();
  layout->OpenEditor(Loaded("p.vorpart"));
  layout->OpenEditor(Loaded("parts.catalog"));

  VORListPtrVORDocument documents = List({"p.vorpart", "q.vorpart", "parts.catalog"});
  documents.InsertAt(2, gone);
  VORRawCollint flags{9};
  EXPECT_EQ(VORPdiUnloadDocuments::UnloadDocuments(documents, flags), S_OK);
  // Flags are appended behind the 9 already in the list, one for each document in order: 1 for
  // p.vorpart and its closed editor, 0 for the two in the middle without one, 1 for the catalog.
  EXPECT_EQ(flags, (VORRawCollint{9, 1, 0, 0, 1}));
  EXPECT_EQ(Loaded("p.vorpart"), nullptr);
  EXPECT_EQ(Loaded("q.vorpart"), nullptr);
  EXPECT_NE(Loaded("parts.catalog"), nullptr);
  EXPECT_EQ(layout->GetWindowCount(), 0);
}

TEST_F(BunchEdgeTest, ANullEntryStopsUnloadDocumentsBeforeAnyUnload) {
  Build({{"p.vorpart"}, {"q.vorpart"}});
  VORApplicationFrame::CreateFrame();
  VORFrmLayout::GetCurrentLayout()->OpenEditor(Loaded("q.vorpart"));
  VORListPtrVORDocument documents = List({"p.vorpart", "q.vorpart"});
  documents.Append(nullptr);
  VORRawCollint flags;
  EXPECT_EQ(VORPdiUnloadDocuments::UnloadDocuments(documents, flags), E_FAIL);
  // p.vorpart had no editor and gives 0, q.vorpart's editor is closed and gives 1, and the null
  // entry ends the call before adding a flag. After a failure the flags can thus be fewer than the
  // documents.
  EXPECT_EQ(flags, (VORRawCollint{0, 1}));
  // p.vorpart stands before the null and is still loaded, so editors are closed for the list first
  // and unloading starts only after that pass.
  EXPECT_NE(Loaded("p.vorpart"), nullptr);
  // The editor closed before the null entry stays closed.
  EXPECT_EQ(VORFrmLayout::GetCurrentLayout()->GetWindowCount(), 0);
}

TEST_F(BunchEdgeTest, UnloadDocumentsPassesTheHostRefusalOn) {
  Build({{"p.vorpart"}, {"q.vorpart", {}, 0, true}});
  VORListPtrVORDocument documents = List({"p.vorpart", "q.vorpart"});
  VORRawCollint flags;
  // One locked document fails the list as a whole: p.vorpart is unlocked and comes first, yet it
  // stays loaded too.
  EXPECT_EQ(VORPdiUnloadDocuments::UnloadDocuments(documents, flags), E_FAIL);
  EXPECT_NE(Loaded("p.vorpart"), nullptr);
  EXPECT_NE(Loaded("q.vorpart"), nullptr);
}

} // namespace
