// The host's document unloader over a small session: a product "top" placing
// parts p and q, a product "other" placing q, and a lone part r.
#include "VORApplicationFrame.h"
#include "VORDocumentsUnloader.h"
#include "VORFrmEditor.h"
#include "VORReporter.h"
#include "VORSession.h"
#include "VORHostTestFixture.h"
#include "VORWorkspace.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Holds the five documents of the session and lets tests name them briefly. The links decide all
// the outcomes below: p is used by top alone, q by top and other, and r by nobody.
class UnloaderSessionTest : public VORHostTest {
public:
  // Public because the prepare functions of the case table call it from outside the class. An
  // unknown name throws instead of returning null.
  VORDocument* Doc(const std::string& name) { return _documents.at(name); }

protected:
  void SetUp() override {
    VORHostTest::SetUp();
    _ws = std::make_unique<VORWorkspace>(Workspace());
    _ws->Part("p");
    _ws->Part("q");
    _ws->Part("r");
    _ws->Product("top", {VORWorkspace::Instance("p.1", "p.vorpart"),
                         VORWorkspace::Instance("q.1", "q.vorpart")});
    _ws->Product("other", {VORWorkspace::Instance("q.1", "q.vorpart")});
    // p and q are not opened by name. They must come into the session through the products that
    // place them, which the search below confirms.
    for (const char* file : {"top.vorproduct", "other.vorproduct", "r.vorpart"})
      ASSERT_NE(_ws->Open(file), nullptr);
    for (const char* name : {"p", "q", "r", "top", "other"}) {
      VORDocument* document = Find(name);
      ASSERT_NE(document, nullptr) << name;
      // The tests ask documents for IsNull after unloading them, so a reference is held to keep
      // each object alive until TearDown.
      _held[name] = VORBaseUnknown_var(document);
      _documents[name] = document;
    }
  }
  void TearDown() override {
    // The references go first, while the workspace and the platform that the documents belong to
    // still exist.
    _held.clear();
    _ws.reset();
    VORHostTest::TearDown();
  }
  // The slash makes the whole file name match. Without it, looking for "p" would also accept
  // "top.vorproduct", which ends in "p.vorproduct". Null means the document is not in the session.
  static VORDocument* Find(const std::string& name) {
    for (VORDocument* document : VORSession::GetPtrSession()->GetListOfDocuments())
      if (document->StorageName().EndsWith("/" + name + ".vorpart") ||
          document->StorageName().EndsWith("/" + name + ".vorproduct"))
        return document;
    return nullptr;
  }
  // Gives the message keys in the order of the reporter's list, so the expected lists in the case
  // table are sensitive to order as well as content.
  static std::vector<std::string> Keys(VORIReporter* reporter) {
    VORListValVORBaseUnknown_var infos;
    reporter->GetInfoList(infos);
    std::vector<std::string> keys;
    for (const VORBaseUnknown_var& info : infos) {
      VORIReporterInfo_var entry(info.get());
      keys.push_back(entry->GetError()->GetMessageKey().str());
    }
    return keys;
  }

  std::unique_ptr<VORWorkspace> _ws;
  std::map<std::string, VORBaseUnknown_var> _held;
  std::map<std::string, VORDocument*> _documents;
};

// One row of the table. The requested names go into the unloader's table, the two flags are handed
// to the two analyses, and the last two lists are what must be gone and what must have been
// reported.
struct UnloaderCase {
  const char* name;
  std::vector<std::string> requested;
  unsigned char allowPointed;
  unsigned char removeUnneeded;
  // May be empty. It takes the session fixture and not the parameterised one, because the latter
  // is declared from this struct and doesn't exist yet here.
  std::function<void(UnloaderSessionTest&)> prepare;
  HRESULT analysis; // of AnalyzeDocsToUnload
  std::vector<std::string> gone;
  std::vector<std::string> reported;
};

class UnloaderTest : public UnloaderSessionTest,
                     public ::testing::WithParamInterface<UnloaderCase> {};

// Runs the full sequence of Initialize, both analyses and the unload, even after a failed first
// analysis, to show that the later steps then refuse to work.
TEST_P(UnloaderTest, UnloadsWhatTheAnalysesAllow) {
  const UnloaderCase& c = GetParam();
  if (c.prepare) c.prepare(*this);
  VORHashTabVORDocument table;
  for (const std::string& name : c.requested)
    table.Insert(Doc(name));
  VORIReporter* reporter = nullptr;
  ASSERT_EQ(VORReporterServices::CreateNewReporter(reporter), S_OK);
  // Takes over the reference that came back from the creation, so the reporter is released at the
  // end without a call here.
  VORIReporter_var owned = VORIReporter_var::Adopt(reporter);

  VORDocumentsUnloader unloader;
  ASSERT_EQ(unloader.Initialize(table), S_OK);
  unsigned char allow = c.allowPointed, remove = c.removeUnneeded;
  EXPECT_EQ(unloader.AnalyzeDocsToUnload(allow, reporter), c.analysis);
  HRESULT removal = unloader.AnalyzeDocsToRemove(remove, reporter);
  HRESULT unload = unloader.UnloadDocuments(reporter);
  // A failed first analysis makes both later steps fail. The failing rows of the table expect a
  // single "NotAnalyzed" for this, after the message that gives the real cause.
  if (SUCCEEDED(c.analysis)) {
    EXPECT_EQ(removal, S_OK);
    EXPECT_EQ(unload, S_OK);
  } else {
    EXPECT_EQ(removal, E_FAIL);
    EXPECT_EQ(unload, E_FAIL);
  }
  // All five documents are checked, not just the expected ones, so a document unloaded by mistake
  // fails the case too.
  for (const char* name : {"p", "q", "r", "top", "other"}) {
    bool expectedGone = std::find(c.gone.begin(), c.gone.end(), name) != c.gone.end();
    EXPECT_EQ(Doc(name)->IsNull(), expectedGone) << name;
  }
  EXPECT_EQ(Keys(reporter), c.reported);
}

// Requested documents are all or nothing: a locked r keeps p loaded as well. Components that are
// merely no longer needed are judged one by one: unloading top takes p along, but q stays because
// other still places it. A component kept for changes of its own is reported as "KeptModified",
// while one kept because it is locked or shown in an editor is left without a message.
const UnloaderCase kUnloaderCases[] = {
    {"APartGoesAndItsUsersStay", {"p"}, 1, 1, nullptr, S_OK, {"p"}, {}},
    {"UsersMustBeAllowed", {"p"}, 0, 1, nullptr, E_FAIL, {}, {"UsedBy", "NotAnalyzed"}},
    {"UsersInsideTheSetNeedNoAllowance", {"p", "top"}, 0, 0, nullptr, S_OK, {"p", "top"}, {}},
    {"ALockedDocumentIsRefused",
     {"r", "p"},
     1,
     1,
     [](UnloaderSessionTest& t) { t.Doc("r")->Lock(); },
     E_FAIL,
     {},
     {"Locked", "NotAnalyzed"}},
    {"AProductTakesWhatOnlyItNeeded", {"top"}, 1, 1, nullptr, S_OK, {"top", "p"}, {}},
    {"AProductGoesAloneWhenNotAsked", {"top"}, 1, 0, nullptr, S_OK, {"top"}, {}},
    {"BothProductsTakeEverything",
     {"top", "other"},
     0,
     1,
     nullptr,
     S_OK,
     {"top", "other", "p", "q"},
     {}},
    {"AModifiedComponentStaysWithAWarning",
     {"top"},
     1,
     1,
     [](UnloaderSessionTest& t) { t.Doc("p")->SetDirtyStatus(VOROmbDocModified); },
     S_OK,
     {"top"},
     {"KeptModified"}},
    {"DirtyThroughLinksIsNoModificationOfItsOwn",
     {"top"},
     1,
     1,
     [](UnloaderSessionTest& t) { t.Doc("p")->SetDirtyStatus(VOROmbDocDirtyThroughLinks); },
     S_OK,
     {"top", "p"},
     {}},
    {"UnsavedChangesInMemoryKeepAComponent",
     {"top"},
     1,
     1,
     [](UnloaderSessionTest& t) { t.Doc("p")->SetModifiedInMemory(true); },
     S_OK,
     {"top"},
     {"KeptModified"}},
    {"AComponentShownInAnEditorStays",
     {"top"},
     1,
     1,
     [](UnloaderSessionTest& t) {
       // The frame has to exist before the current layout is asked for, since the editor is opened
       // through that layout.
       VORApplicationFrame::CreateFrame();
       VORFrmLayout::GetCurrentLayout()->OpenEditor(t.Doc("p"));
     },
     S_OK,
     {"top"},
     {}},
    {"ALockedComponentStays",
     {"top"},
     1,
     1,
     [](UnloaderSessionTest& t) { t.Doc("p")->Lock(); },
     S_OK,
     {"top"},
     {}},
};

// The text becomes part of the test's name, so row names must be unique and made of letters and
// digits, without spaces.
std::string UnloaderCaseName(const ::testing::TestParamInfo<UnloaderCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Sets, UnloaderTest, ::testing::ValuesIn(kUnloaderCases), UnloaderCaseName);

// Two editors are open and one document is asked for. Unloading top must close its window and
// leave r's editor as the current one.
TEST_F(UnloaderSessionTest, EditorsOfUnloadedDocumentsClose) {
  VORApplicationFrame::CreateFrame();
  VORFrmLayout* layout = VORFrmLayout::GetCurrentLayout();
  layout->OpenEditor(Doc("top"));
  layout->OpenEditor(Doc("r"));
  VORHashTabVORDocument table;
  table.Insert(Doc("top"));
  VORDocumentsUnloader unloader;
  unloader.Initialize(table);
  unsigned char flag = 1;
  // Null is accepted as reporter in all three steps; the results are then visible through the
  // return values and the two lists.
  ASSERT_EQ(unloader.AnalyzeDocsToUnload(flag, nullptr), S_OK);
  ASSERT_EQ(unloader.AnalyzeDocsToRemove(flag, nullptr), S_OK);
  // The lists stay separate: the first holds what was requested, the second what only the
  // requested documents needed. q appears in neither, as other still uses it.
  EXPECT_EQ(unloader.GetDocsToUnload(), VORListPtrVORDocument{Doc("top")});
  EXPECT_EQ(unloader.GetDocsToRemove(), VORListPtrVORDocument{Doc("p")});
  ASSERT_EQ(unloader.UnloadDocuments(nullptr), S_OK);
  EXPECT_EQ(layout->GetWindowCount(), 1);
  EXPECT_EQ(VORFrmEditor::GetCurrentEditor()->GetDocument(), Doc("r"));
  // A second unload needs a new analysis.
  EXPECT_EQ(unloader.UnloadDocuments(nullptr), E_FAIL);
}

TEST_F(UnloaderSessionTest, ReportedErrorsNameTheDocuments) {
  VORIReporter* reporter = nullptr;
  ASSERT_EQ(VORReporterServices::CreateNewReporter(reporter), S_OK);
  VORIReporter_var owned = VORIReporter_var::Adopt(reporter);
  VORHashTabVORDocument table;
  table.Insert(Doc("q"));
  VORDocumentsUnloader unloader;
  unloader.Initialize(table);
  // With the flag at 0, loaded users outside the set are not tolerated. q has two of them, so the
  // analysis fails with one message for each.
  unsigned char flag = 0;
  EXPECT_EQ(unloader.AnalyzeDocsToUnload(flag, reporter), E_FAIL);
  // The list of users is filled although the analysis failed, so a caller can show which documents
  // stand in the way.
  EXPECT_EQ(unloader.GetPointingDocs(), (VORListPtrVORDocument{Doc("top"), Doc("other")}));
  VORListValVORBaseUnknown_var infos;
  reporter->GetInfoList(infos);
  ASSERT_EQ(infos.Size(), 2);
  // This list counts from 1, so index 1 is the first message, the one about top.
  VORIReporterInfo_var first(infos[1].get());
  // The cast puts both sides on the same base pointer, so the comparison is about identity of the
  // object.
  EXPECT_EQ(first->GetObject(), static_cast<VORBaseUnknown*>(Doc("q")));
  EXPECT_EQ(first->GetError()->GetInformationOnErrorType(), VORError::Error);
  EXPECT_EQ(first->GetError()->GetNLSMessage(),
            Doc("q")->DisplayName() + " cannot be unloaded: " + Doc("top")->DisplayName() +
                " uses it and stays loaded.");
}

} // namespace
