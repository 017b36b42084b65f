// The host's user interface pieces: the application frame, editors, windows
// and layout, sets of objects, undo stacks, command selectors, the clipboard,
// document life cycle, File menu and file services, the reporter and the
// document hash table.
#include "VORApplicationFrame.h"
#include "VORClipboard.h"
#include "VORCommandSelector.h"
#include "VORDocEnvManager.h"
#include "VORDocumentServices.h"
#include "VORFileMenuMethods.h"
#include "VORFmuServices.h"
#include "VORFrmEditor.h"
#include "VORHashTabVORDocument.h"
#include "VORLifeCycleObject.h"
#include "VORPdiEngineInt.h"
#include "VORReporter.h"
#include "VORSession.h"
#include "VORHostTestFixture.h"
#include "VORWorkspace.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

class EditorTest : public VORHostTest {
protected:
  void SetUp() override {
    VORHostTest::SetUp();
    _ws = std::make_unique<VORWorkspace>(Workspace());
  }
  void TearDown() override {
    _held.clear();
    _ws.reset();
    VORHostTest::TearDown();
  }
  VORDocument* Open(const std::string& file) {
    VORDocument* document = _ws->Open(file);
    if (document) _held.emplace_back(document);
    return document;
  }
  VORDocument* Loaded(const std::string& file) {
    VORDocument* document = nullptr;
    VORDocumentServices::GetDocumentInSession(_ws->Path(file), document);
    if (document) _held.emplace_back(document);
    return document;
  }
  static VORFrmLayout* Layout() { return VORFrmLayout::GetCurrentLayout(); }

  std::unique_ptr<VORWorkspace> _ws;
  std::vector<VORBaseUnknown_var> _held;
};

// ---- frame, layout, editors ---------------------------------------------------------------

TEST_F(EditorTest, TheHostRunsInBatchUntilTheFrameExists) {
  EXPECT_EQ(VORApplicationFrame::GetFrame(), nullptr);
  EXPECT_EQ(VORFrmLayout::GetCurrentLayout(), nullptr);
  EXPECT_EQ(VORFrmEditor::GetCurrentEditor(), nullptr);
  EXPECT_EQ(VORDiaNoEngine::GetNoEngine(), nullptr);

  VORApplicationFrame* frame = VORApplicationFrame::CreateFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(VORApplicationFrame::CreateFrame(), frame);
  EXPECT_EQ(VORApplicationFrame::GetFrame(), frame);
  EXPECT_EQ(frame->GetMainWindow()->GetName(), "MainWindow");
  EXPECT_EQ(VORFrmLayout::GetCurrentLayout(), frame->GetLayout());

  VORIAApplication_var application(static_cast<VORBaseUnknown*>(frame));
  ASSERT_TRUE(application);
  VORUnicodeString name;
  EXPECT_EQ(application->get_Name(name), S_OK);
  EXPECT_EQ(name, "BRASK");
  frame->SetAutomationAvailable(false);
  EXPECT_FALSE(VORIAApplication_var(static_cast<VORBaseUnknown*>(frame)));

  VORApplicationFrame::DestroyFrame();
  EXPECT_EQ(VORApplicationFrame::GetFrame(), nullptr);
}

TEST_F(EditorTest, AnEditorLivesWhileOneOfItsWindowsShowsIt) {
  _ws->Part("p");
  VORDocument* part = Open("p.vorpart");
  const unsigned long before = part->RefCount();
  VORApplicationFrame::CreateFrame();
  EXPECT_EQ(Layout()->OpenEditor(nullptr), nullptr);

  VORFrmWindow* first = Layout()->OpenEditor(part);
  ASSERT_NE(first, nullptr);
  VORFrmEditor_var editor(first->GetEditor());
  EXPECT_EQ(first->GetTitle(), "p.vorpart:1");
  EXPECT_EQ(VORFrmEditor::GetCurrentEditor(), editor.get());
  EXPECT_EQ(VORDiaNoEngine::GetNoEngine(), editor->GetNoEngine());
  EXPECT_GT(part->RefCount(), before); // the editor holds its document

  VORFrmWindow* second = Layout()->OpenWindow(editor.get());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetTitle(), "p.vorpart:2");
  EXPECT_EQ(Layout()->GetCurrentWindow(), second);
  EXPECT_EQ(editor->GetWindows().Size(), 2);

  EXPECT_EQ(Layout()->CloseWindow(second), S_OK);
  EXPECT_EQ(Layout()->CloseWindow(second), E_FAIL);
  EXPECT_EQ(Layout()->GetCurrentWindow(), first);
  EXPECT_FALSE(editor->IsClosed());

  editor->GetCSO()->AddElement(part);
  EXPECT_EQ(Layout()->CloseWindow(first), S_OK);
  EXPECT_TRUE(editor->IsClosed());
  EXPECT_EQ(editor->GetDocument(), nullptr);
  EXPECT_EQ(editor->GetCSO(), nullptr);
  EXPECT_EQ(Layout()->OpenWindow(editor.get()), nullptr);
  EXPECT_EQ(VORFrmEditor::GetCurrentEditor(), nullptr);
  EXPECT_EQ(part->RefCount(), before); // nothing of the editor holds it any more
  EXPECT_EQ(VORAfrGetEditorFromDocument(part), nullptr);
}

TEST_F(EditorTest, EditorsCloseWhenTheirDocumentLeavesOrTheFrameGoes) {
  _ws->Part("p");
  _ws->Part("q");
  VORDocument* p = Open("p.vorpart");
  VORDocument* q = Open("q.vorpart");
  VORApplicationFrame::CreateFrame();
  Layout()->OpenEditor(p);
  Layout()->OpenEditor(q);
  VORList<VORFrmEditor*>* editors = VORFrmContext::GetActiveEditorList();
  EXPECT_EQ(editors->Size(), 2);
  delete editors;

  ASSERT_EQ(VORSession::GetPtrSession()->UnloadDocument(p), S_OK);
  EXPECT_EQ(VORAfrGetEditorFromDocument(p), nullptr);
  EXPECT_EQ(Layout()->GetWindowCount(), 1);

  VORFrmEditor_var editor(VORAfrGetEditorFromDocument(q));
  VORApplicationFrame::DestroyFrame();
  EXPECT_TRUE(editor->IsClosed());
  EXPECT_EQ(VORFrmEditor::GetAllEditors().Size(), 0);
}

// ---- sets of objects, undo, command selector ---------------------------------------------

TEST_F(EditorTest, SetsHoldTheirElementsAndPathsWalkBothWays) {
  VORBaseUnknown_var root(new VORObject("Root")), middle(new VORObject("Middle")),
      leaf(new VORObject("Leaf")), outsider(new VORObject("Outsider"));
  VORPathElement_var path(new VORPathElement({root.get(), middle.get(), leaf.get()}));
  path->InitToLeafElement();
  EXPECT_EQ(path->NextFatherElement(), leaf.get());
  EXPECT_EQ(path->NextFatherElement(), middle.get());
  EXPECT_EQ(path->NextFatherElement(), root.get());
  EXPECT_EQ(path->NextFatherElement(), nullptr);
  path->InitToTopElement();
  EXPECT_EQ(path->NextChildElement(), root.get());
  EXPECT_EQ(path->GetLeaf(), leaf.get());

  VORCSO set;
  EXPECT_EQ(set.AddElement(nullptr), E_INVALIDARG);
  EXPECT_EQ(set.AddElement(path.get()), S_OK);
  EXPECT_EQ(set.AddElement(outsider.get()), S_OK);
  EXPECT_EQ(set.GetSize(), 2);
  EXPECT_EQ(set.GetElement(1), static_cast<VORBaseUnknown*>(path.get()));
  EXPECT_EQ(set.GetElement(3), nullptr);
  EXPECT_TRUE(set.Refers(middle.get())); // through the path
  EXPECT_EQ(set.RemoveElement(outsider.get()), S_OK);
  EXPECT_EQ(set.RemoveElement(outsider.get()), E_FAIL);
  EXPECT_FALSE(set.Refers(outsider.get()));
  EXPECT_EQ(path->RefCount(), 2u);
  set.Empty(1);
  EXPECT_TRUE(set.IsEmpty());
  EXPECT_EQ(path->RefCount(), 1u);
}

TEST_F(EditorTest, UndoStacksRecordUnlessLockedAndLetGoWhenEmptied) {
  VORBaseUnknown_var object(new VORObject("Edited"));
  VORDiaNoEngine undo;
  EXPECT_EQ(undo.Record("", {object.get()}), E_INVALIDARG);
  EXPECT_EQ(undo.Record("Move", {object.get(), nullptr}), S_OK);
  EXPECT_EQ(undo.GetLabel(1), "Move");
  EXPECT_TRUE(undo.Refers(object.get()));
  undo.LockTransactions(0);
  undo.LockTransactions(0);
  EXPECT_EQ(undo.Record("Rotate", {object.get()}), S_FALSE);
  EXPECT_EQ(undo.UnlockTransactions(), S_OK);
  EXPECT_TRUE(undo.AreTransactionsLocked()); // locks nest
  EXPECT_EQ(undo.UnlockTransactions(), S_OK);
  EXPECT_EQ(undo.UnlockTransactions(), E_FAIL);
  EXPECT_EQ(undo.Record("Rotate", {object.get()}), S_OK);
  EXPECT_EQ(undo.GetSize(), 2);
  EXPECT_EQ(object->RefCount(), 3u);
  undo.Empty();
  EXPECT_EQ(undo.GetSize(), 0);
  EXPECT_EQ(object->RefCount(), 1u);
}

TEST_F(EditorTest, TheSelectionCommandRunsWhenNoOtherDoes) {
  VORCommandSelector selector;
  ASSERT_NE(selector.GetActivatedCommand(), nullptr);
  EXPECT_EQ(selector.GetActivatedCommand()->GetName(), "Select");
  EXPECT_EQ(selector.ActivateCommand(""), E_INVALIDARG);
  EXPECT_EQ(selector.ActivateCommand("Measure"), S_OK);
  EXPECT_EQ(selector.GetActivatedCommand()->GetName(), "Measure");
  selector.EndCommand();
  EXPECT_EQ(selector.GetActivatedCommand()->GetName(), "Select");
  selector.DeactivateAll();
  EXPECT_EQ(selector.GetActivatedCommand(), nullptr);
}

// ---- clipboard ---------------------------------------------------------------------------------

TEST_F(EditorTest, TheClipboardKnowsWhereItsContentCameFrom) {
  _ws->Part("p");
  _ws->Part("q");
  VORDocument* p = Open("p.vorpart");
  VORDocument* q = Open("q.vorpart");
  VORBaseUnknown_var a(new VORObject("A")), b(new VORObject("B"));

  EXPECT_EQ(VORPutInClipboard(p, a.get()), E_FAIL); // not open
  EXPECT_EQ(VORCloseClipboard(), E_FAIL);
  EXPECT_EQ(VORCopyToClipboard(nullptr, a.get()), E_INVALIDARG);
  ASSERT_EQ(VOROpenClipboard(), S_OK);
  EXPECT_EQ(VOROpenClipboard(), E_FAIL);
  EXPECT_EQ(VORPutInClipboard(p, a.get()), S_OK);
  EXPECT_EQ(VORPutInClipboard(p, b.get()), S_OK);
  EXPECT_EQ(VORPutInClipboard(q, b.get()), E_INVALIDARG); // one source at a time
  EXPECT_EQ(VORCloseClipboard(), S_OK);
  EXPECT_EQ(VORGetClipboardSize(), 2);
  EXPECT_EQ(VOROmbIsSourceDocument(p), 1);
  EXPECT_EQ(VOROmbIsSourceDocument(q), 0);
  EXPECT_EQ(VOROmbIsSourceDocument(nullptr), 0);

  ASSERT_EQ(VORCopyToClipboard(q, b.get()), S_OK); // a new copy replaces the content
  EXPECT_EQ(VOROmbIsSourceDocument(p), 0);
  EXPECT_EQ(a->RefCount(), 1u);

  ASSERT_EQ(VOROpenClipboard(), S_OK);
  ASSERT_EQ(VORCloseClipboard(), S_OK);
  EXPECT_EQ(VORGetClipboardSize(), 0);
  EXPECT_EQ(VOROmbIsSourceDocument(q), 0);
  EXPECT_EQ(b->RefCount(), 1u);
}

// ---- life cycle
// ----------------------------------------------------------------------------------

struct RemovalCase {
  const char* name;
  const char* removed;
  const char* prepare; // "lock", "modify", "editor q" or ""
  HRESULT result;
  std::vector<std::string> gone;
};

class LifeCycleTest : public EditorTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(LifeCycleTest, RemovalUnloadsWhatNothingElseNeeds) {
  const RemovalCase& c = GetParam();
  // top places p and q; cat is a catalog.
  _ws->Part("p");
  _ws->Part("q");
  _ws->Product("top", {VORWorkspace::Instance("p.1", "p.vorpart"),
                       VORWorkspace::Instance("q.1", "q.vorpart")});
  _ws->Write("cat.catalog");
  Open("top.vorproduct");
  Open("cat.catalog");
  std::map<std::string, VORDocument*> docs = {{"top", Loaded("top.vorproduct")},
                                              {"p", Loaded("p.vorpart")},
                                              {"q", Loaded("q.vorpart")},
                                              {"cat", Loaded("cat.catalog")}};
  VORApplicationFrame::CreateFrame();
  Layout()->OpenEditor(docs.at(c.removed));
  std::string prepare = c.prepare;
  if (prepare == "lock") docs.at(c.removed)->Lock();
  if (prepare == "modify") docs.at("q")->SetDirtyStatus(VOROmbDocModified);
  if (prepare == "editor q") Layout()->OpenEditor(docs.at("q"));

  LifeCycleObject_var lifeCycle(docs.at(c.removed));
  ASSERT_TRUE(lifeCycle);
  EXPECT_EQ(lifeCycle->remove(0), c.result);
  EXPECT_EQ(VORAfrGetEditorFromDocument(docs.at(c.removed)), nullptr);
  for (const auto& [name, document] : docs) {
    bool expectedGone = std::find(c.gone.begin(), c.gone.end(), name) != c.gone.end();
    EXPECT_EQ(document->IsNull(), expectedGone) << name;
  }
  // A document that left has no life cycle any more.
  if (docs.at(c.removed)->IsNull()) {
    EXPECT_FALSE(LifeCycleObject_var(docs.at(c.removed)));
  }
}

const RemovalCase kRemovalCases[] = {
    {"AProductTakesItsComponents", "top", "", S_OK, {"top", "p", "q"}},
    {"AModifiedComponentStays", "top", "modify", S_OK, {"top", "p"}},
    {"AComponentInItsOwnEditorStays", "top", "editor q", S_OK, {"top", "p"}},
    {"AUsedPartStays", "p", "", S_FALSE, {}},
    {"ALockedDocumentStays", "top", "lock", S_FALSE, {}},
    {"ACatalogStays", "cat", "", S_FALSE, {}},
};

std::string RemovalCaseName(const ::testing::TestParamInfo<RemovalCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Removals, LifeCycleTest, ::testing::ValuesIn(kRemovalCases),
                         RemovalCaseName);

// ---- File menu and file services -----------------------------------------------------------

TEST_F(EditorTest, FileTypesOfPaths) {
  _ws->Part("p");
  _ws->WriteText("notes.txt", "text");
  _ws->WriteText("noext", "{}");
  struct {
    std::string path;
    const char* extension;
    const char* extensionName;
  } cases[] = {
      {_ws->Path("p.vorpart"), "vorpart", "vorpart"},
      {_ws->Path("missing.vorpart"), "", "vorpart"},
      {_ws->Path("notes.txt"), "", "txt"},
      {_ws->Path("noext"), "", ""},
      {_ws->Path("folder.d/noext"), "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VORFmuServices::GetFileExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(GetFileExtensionName(c.path), c.extensionName) << c.path;
  }
}

TEST_F(EditorTest, TheFileMenuOpensDocumentsInEditors) {
  _ws->Part("p");
  _ws->Part("q");
  VORIDocEnvironment_var file = VORDocEnvManager::GetEnvironment("File");
  ASSERT_TRUE(file);
  auto identifier = [&](const std::string& name) {
    VORIDocId* id = nullptr;
    EXPECT_EQ(file->CreateDocId(_ws->Path(name), "vorpart", id), S_OK);
    return VORIDocId_var::Adopt(id);
  };
  VORIDocId_var p = identifier("p.vorpart"), q = identifier("q.vorpart"),
                missing = identifier("missing.vorpart");
  EXPECT_EQ(VORFileMenuMethods::Open(p.get(), 0, 1, 1), nullptr); // batch
  EXPECT_EQ(Loaded("p.vorpart"), nullptr);

  VORApplicationFrame::CreateFrame();
  VORDocument* shown = VORFileMenuMethods::Open(p.get(), 1, 1, 1);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->DocReadOnly());
  EXPECT_EQ(VORFrmEditor::GetCurrentEditor()->GetDocument(), shown);

  VORDocument* hidden = VORFileMenuMethods::Open(q.get(), 0, 0, 1);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(VORAfrGetEditorFromDocument(hidden), nullptr);
  EXPECT_EQ(VORFrmEditor::GetCurrentEditor()->GetDocument(), shown);

  EXPECT_EQ(VORFileMenuMethods::Open(missing.get(), 0, 1, 0), nullptr);
  EXPECT_EQ(VORReporterServices::GetSessionReporter()->GetMessageCount(), 0);
  EXPECT_EQ(VORFileMenuMethods::Open(missing.get(), 0, 1, 1), nullptr);
  VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
  ASSERT_EQ(reporter->GetMessageCount(), 1);
  VORListValVORBaseUnknown_var infos;
  reporter->GetInfoList(infos);
  VORIReporterInfo_var info(infos[1].get());
  EXPECT_EQ(info->GetError()->GetNLSMessage(),
            "The document could not be opened: " + VORDocumentServices::GetLastError());
}

// ---- reporter
// -------------------------------------------------------------------------------------

TEST_F(EditorTest, ReportersCollectErrorsAgainstObjects) {
  VORIReporter* reporter = nullptr;
  ASSERT_EQ(VORReporterServices::CreateNewReporter(reporter), S_OK);
  VORIReporter_var owned = VORIReporter_var::Adopt(reporter);
  VORBaseUnknown_var object(new VORObject("Concerned"));
  VORError_var error(new VORError(7, "Locked", "VORDocumentsUnloader"));
  error->SetErrorType(VORError::Warning);
  EXPECT_EQ(error->SetNLSParameter(0, "x"), E_INVALIDARG);
  ASSERT_EQ(error->SetNLSParameter(1, "bracket.vorpart"), S_OK);
  EXPECT_EQ(error->GetNLSMessage(), "bracket.vorpart is locked and cannot be unloaded.");

  EXPECT_EQ(reporter->Report(object.get(), nullptr), E_INVALIDARG);
  EXPECT_EQ(reporter->Report(object.get(), error.get()), S_OK);
  EXPECT_EQ(reporter->Report(nullptr, error.get()), S_OK);
  EXPECT_EQ(reporter->GetMessageCount(), 2);
  VORListValVORBaseUnknown_var infos;
  reporter->GetInfoList(infos);
  VORIReporterInfo_var first(infos[1].get());
  EXPECT_EQ(first->GetObject(), object.get());
  EXPECT_EQ(first->GetError()->GetIdentifier(), 7);
  EXPECT_EQ(first->GetError()->GetInformationOnErrorType(), VORError::Warning);
  first = nullptr;
  infos.RemoveAll();
  EXPECT_EQ(reporter->Reset(), S_OK);
  EXPECT_EQ(reporter->GetMessageCount(), 0);
  EXPECT_EQ(object->RefCount(), 1u); // the entries held it

  // A key the catalog lacks shows as the key and its parameters.
  VORError_var unknown(new VORError(0, "NoSuchKey", "VORDocumentsUnloader"));
  unknown->SetNLSParameter(2, "b");
  EXPECT_EQ(unknown->GetNLSMessage(), "NoSuchKey  b");

  VORReporterServices::SetCreationFailure(true);
  EXPECT_EQ(VORReporterServices::CreateNewReporter(reporter), E_FAIL);
  EXPECT_EQ(reporter, nullptr);
}

TEST_F(EditorTest, TheSessionHasOneReporter) {
  VORError_var error(new VORError(0, "OpenFailed", "VORFileMenu"));
  EXPECT_EQ(VORReporterServices::CreateAndReportSaveLoadError(nullptr, error.get()), E_FAIL);
  VORSession* session = VORSession::Create_Session("reporting");
  VORIReporter_var reporter(static_cast<VORBaseUnknown*>(session));
  ASSERT_TRUE(reporter);
  EXPECT_EQ(VORReporterServices::CreateAndReportSaveLoadError(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(VORReporterServices::CreateAndReportSaveLoadError(nullptr, error.get()), S_OK);
  EXPECT_EQ(reporter->GetMessageCount(), 1);
  EXPECT_EQ(VORReporterServices::GetSessionReporter()->GetMessageCount(), 1);
}

// ---- document hash table ---------------------------------------------------------------------

TEST_F(EditorTest, TheDocumentTableHashesOnAddresses) {
  std::vector<VORDocument*> documents;
  static char storage[4000];
  for (int i = 0; i < 500; ++i)
    documents.push_back(reinterpret_cast<VORDocument*>(storage + 8 * i));
  VORHashTabVORDocument table(3);
  for (VORDocument* document : documents)
    EXPECT_EQ(table.Insert(document), document);
  EXPECT_EQ(table.Insert(documents[10]), documents[10]);
  EXPECT_EQ(table.Insert(nullptr), nullptr);
  EXPECT_EQ(table.Size(), 500);
  for (VORDocument* document : documents)
    EXPECT_EQ(table.Locate(document), document);
  EXPECT_EQ(table.Remove(documents[0]), documents[0]);
  EXPECT_EQ(table.Remove(documents[0]), nullptr);
  EXPECT_EQ(table.Locate(documents[0]), nullptr);
  EXPECT_EQ(table.Get(1), documents[1]); // insertion order
  EXPECT_EQ(table.Get(499), documents[499]);
  EXPECT_EQ(table.Get(500), nullptr);
  EXPECT_EQ(VOROmbDocServices::CompareOnAddr(documents[1], documents[1]), 0);
  EXPECT_NE(VOROmbDocServices::CompareOnAddr(documents[1], documents[2]), 0);

  // The table compares through the function it was given.
  VORHashTabVORDocument all(
      7, [](const void*) { return 0u; }, [](const void*, const void*) { return 0; });
  EXPECT_EQ(all.Insert(documents[1]), documents[1]);
  EXPECT_EQ(all.Insert(documents[2]), documents[1]);
  EXPECT_EQ(all.Size(), 1);
  table.RemoveAll();
  EXPECT_EQ(table.Size(), 0);
  EXPECT_EQ(table.Locate(documents[5]), nullptr);
}

} // namespace
