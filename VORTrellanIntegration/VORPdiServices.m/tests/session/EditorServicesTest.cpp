// Loading documents, opening them in editors, finding and closing editors and
// emptying undo stacks, in batch and with the application frame.
#include "UnloadTestSession.h"
#include "VORApplicationFrame.h"
#include "VORClipboard.h"
#include "VORDocEnvManager.h"
#include "VORFrmEditor.h"
#include "VORPdiEditorServices.h"
#include "VORPdiEngineInt.h"
#include "VORPdiLoadServices.h"
#include "VORReporter.h"
#include "VORSystemServices.h"

namespace {

// Tests start in batch, without an application frame. One that needs editors calls CreateFrame and
// has the document loaded before Show, which opens the window in the current layout.
class EditorServicesTest : public UnloadSessionTest {
protected:
  // Answers "(none)" when the document, its identifier or its environment is missing, so a
  // comparison fails with a readable text instead of a crash.
  static VORUnicodeString EnvironmentOf(VORDocument* document) {
    VORIDocId* identifier = document ? document->GetDocId() : nullptr;
    VORIDocEnvironment* environment = identifier ? identifier->GetDocEnvironment() : nullptr;
    return environment ? environment->GetName() : VORUnicodeString("(none)");
  }
  static VORFrmLayout* Layout() { return VORFrmLayout::GetCurrentLayout(); }
  VORFrmEditor* Show(const std::string& file) {
    VORFrmWindow* window = Layout()->OpenEditor(Loaded(file));
    // EXPECT and not ASSERT, because ASSERT macros return without a value and cannot be used in a
    // function that returns one. The caller gets null after a failure.
    EXPECT_NE(window, nullptr) << file;
    return window ? window->GetEditor() : nullptr;
  }
  std::string PathOf(const std::string& file) { return (Workspace() / file).string(); }
};

// ---- VORPdiLoad --------------------------------------------------------------------------

TEST_F(EditorServicesTest, LoadGoesThroughTheFenwickEnvironment) {
  Write("p.vorpart");
  // A pointer that no document has, so the test can tell that the call wrote its output. Other
  // tests here use the same trick.
  VORDocument* document = reinterpret_cast<VORDocument*>(0x1);
  ASSERT_EQ(VORPdiLoad(PathOf("p.vorpart"), document), S_OK);
  Hold(document);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document, Loaded("p.vorpart"));
  EXPECT_EQ(EnvironmentOf(document), VORUnicodeString("Fenwick"));
}

TEST_F(EditorServicesTest, LoadFailuresLeaveNoDocument) {
  WriteFile("noext", R"({"format": 1, "type": "VORPart"})");
  WriteFile("notes.txt", "text");
  // No extension, an empty path, a missing file and a file that is no document must all fail and
  // reset the output to null.
  for (const std::string& path :
       {PathOf("noext"), std::string(), PathOf("missing.vorpart"), PathOf("notes.txt")}) {
    VORDocument* document = reinterpret_cast<VORDocument*>(0x1);
    EXPECT_TRUE(FAILED(VORPdiLoad(path, document))) << path;
    EXPECT_EQ(document, nullptr) << path;
  }
  // Without an extension the file type cannot be found: nothing is tried.
  VORDocument* document = nullptr;
  EXPECT_EQ(VORPdiLoad(PathOf("noext"), document), E_FAIL);
  // A missing session counts as zero documents, since the failed loads need not have created one.
  EXPECT_EQ(VORSession::GetPtrSession() ? VORSession::GetPtrSession()->GetDocumentCount() : 0, 0);
}

// ---- VORPdiOpenEditor ------------------------------------------------------------------

TEST_F(EditorServicesTest, WithoutFrameOpeningIsAPlainOpen) {
  Write("p.vorpart");
  VORDocument* document = nullptr;
  EXPECT_EQ(VORPdiOpenEditor(PathOf("p.vorpart"), document, "Fenwick"), S_OK);
  Hold(document);
  EXPECT_EQ(document, Loaded("p.vorpart"));
  EXPECT_EQ(VORFrmEditor::GetAllEditors().Size(), 0);

  document = reinterpret_cast<VORDocument*>(0x1);
  // In batch the failure shows in the return value. With a frame the same missing file gives S_OK,
  // as a later test checks.
  EXPECT_TRUE(FAILED(VORPdiOpenEditor(PathOf("missing.vorpart"), document)));
  EXPECT_EQ(document, nullptr);
}

// The environment name passed to the call and the one the document must end up in. The two differ
// for the empty name, which stands for "File".
struct OpenCase {
  const char* name;
  const char* environment;
  const char* expectedEnvironment;
};

class OpenEditorTest : public EditorServicesTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenEditorTest, OpensInANewCurrentEditorThroughTheEnvironment) {
  const OpenCase& c = GetParam();
  Write("p.vorpart");
  VORApplicationFrame::CreateFrame();
  VORDocument* document = nullptr;
  EXPECT_EQ(VORPdiOpenEditor(PathOf("p.vorpart"), document, c.environment), S_OK);
  Hold(document);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(EnvironmentOf(document), VORUnicodeString(c.expectedEnvironment));
  // Stops the test before the next line would dereference a null editor.
  ASSERT_NE(VORFrmEditor::GetCurrentEditor(), nullptr);
  EXPECT_EQ(VORFrmEditor::GetCurrentEditor()->GetDocument(), document);

  // Opening it again shows the editor it already has.
  VORDocument* again = nullptr;
  EXPECT_EQ(VORPdiOpenEditor(PathOf("p.vorpart"), again, c.environment), S_OK);
  EXPECT_EQ(again, document);
  // Still one window after two opens: the second call reused the editor.
  EXPECT_EQ(Layout()->GetWindowCount(), 1);
}

const OpenCase kOpenCases[] = {
    {"EmptyNameMeansFile", "", "File"},
    {"File", "File", "File"},
    {"Fenwick", "Fenwick", "Fenwick"},
};

std::string OpenCaseName(const ::testing::TestParamInfo<OpenCase>& info) {
  // The test framework accepts letters and digits here and needs unique names, so a case name
  // holds no spaces.
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Environments, OpenEditorTest, ::testing::ValuesIn(kOpenCases),
                         OpenCaseName);

TEST_F(EditorServicesTest, TheDocumentOutputAloneTellsWhetherTheOpenWorked) {
  Write("p.vorpart");
  VORApplicationFrame::CreateFrame();
  VORSession::Create_Session("editors");

  VORDocument* document = reinterpret_cast<VORDocument*>(0x1);
  // With a frame the call answers S_OK even for a missing file, so a caller has to test the
  // document pointer.
  EXPECT_EQ(VORPdiOpenEditor(PathOf("missing.vorpart"), document), S_OK);
  EXPECT_EQ(document, nullptr);
  // The failure is reported to the user.
  VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
  ASSERT_TRUE(reporter);
  EXPECT_EQ(reporter->GetMessageCount(), 1);

  document = reinterpret_cast<VORDocument*>(0x1);
  // An unknown environment also gives S_OK with a null document. There is no fall back to "File",
  // and the file is not loaded.
  EXPECT_EQ(VORPdiOpenEditor(PathOf("p.vorpart"), document, "NoSuchEnvironment"), S_OK);
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(Loaded("p.vorpart"), nullptr);
}

TEST_F(EditorServicesTest, WithoutAutomationNothingIsOpened) {
  Write("p.vorpart");
  // The frame exists but its automation does not. Unlike a missing file, this shows as a failed
  // return value.
  VORApplicationFrame::CreateFrame()->SetAutomationAvailable(false);
  VORDocument* document = reinterpret_cast<VORDocument*>(0x1);
  HRESULT hr = VORPdiOpenEditor(PathOf("p.vorpart"), document);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(Loaded("p.vorpart"), nullptr);
}

// ---- VORPdiDocEditor ------------------------------------------------------------------------

struct LookupCase {
  const char* name;
  bool directLookup; // LUM_UNLOAD_003 left undefined
  bool inCurrentLayout;
  bool found;
};

class DocEditorTest : public EditorServicesTest,
                      public ::testing::WithParamInterface<LookupCase> {};

TEST_P(DocEditorTest, FindsTheEditorOfADocument) {
  const LookupCase& c = GetParam();
  // Switches the direct lookup off; the spaces around the word do not prevent that. It is set
  // before the first lookup of the test.
  if (!c.directLookup) VORSetEnv("LUM_UNLOAD_003", " NO ");
  Write("p.vorpart");
  Write("q.vorpart");
  Open("p.vorpart");
  Open("q.vorpart");
  VORApplicationFrame::CreateFrame();
  // A second editor in the current layout, so the lookup has to choose by document and cannot take
  // whatever window it meets.
  Show("q.vorpart");
  // An editor whose window lives in a layout other than the frame's.
  VORFrmLayout other;
  // The layout called other is declared outside this expression, so it outlives the lookup and the
  // editor pointer stays valid for the comparison.
  VORFrmEditor* shown =
      c.inCurrentLayout ? Show("p.vorpart") : other.OpenEditor(Loaded("p.vorpart"))->GetEditor();

  VORFrmEditor* editor = reinterpret_cast<VORFrmEditor*>(0x1);
  EXPECT_EQ(VORPdiDocEditor(Loaded("p.vorpart"), editor), S_OK);
  EXPECT_EQ(editor, c.found ? shown : nullptr);
}

// Just one combination finds nothing: direct lookup off and the window in another layout. The
// search then goes through the current layout's windows, which hold q alone.
const LookupCase kLookupCases[] = {
    {"DirectlyFromTheHost", true, true, true},
    {"DirectlyWhateverTheLayout", true, false, true},
    {"ThroughTheWindows", false, true, true},
    {"OnlyInTheCurrentLayoutsWindows", false, false, false},
};

std::string LookupCaseName(const ::testing::TestParamInfo<LookupCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Lookups, DocEditorTest, ::testing::ValuesIn(kLookupCases), LookupCaseName);

TEST_F(EditorServicesTest, NoEditorForANullOrHiddenDocument) {
  Write("p.vorpart");
  Open("p.vorpart");
  VORFrmEditor* editor = reinterpret_cast<VORFrmEditor*>(0x1);
  // Having no editor is no error: the call answers S_OK and sets the output to null, for a null
  // document, in batch, and with a frame but no window.
  EXPECT_EQ(VORPdiDocEditor(nullptr, editor), S_OK);
  EXPECT_EQ(editor, nullptr);
  editor = reinterpret_cast<VORFrmEditor*>(0x1);
  EXPECT_EQ(VORPdiDocEditor(Loaded("p.vorpart"), editor), S_OK); // batch
  EXPECT_EQ(editor, nullptr);
  VORApplicationFrame::CreateFrame();
  editor = reinterpret_cast<VORFrmEditor*>(0x1);
  EXPECT_EQ(VORPdiDocEditor(Loaded("p.vorpart"), editor), S_OK);
  EXPECT_EQ(editor, nullptr);
}

// ---- VORPdiCloseEditor --------------------------------------------------------------------

TEST_F(EditorServicesTest, ClosingLeavesNothingThatRefersToTheDocument) {
  Write("p.vorpart");
  Write("q.vorpart");
  Open("p.vorpart");
  Open("q.vorpart");
  VORApplicationFrame::CreateFrame();
  VORFrmEditor* editor = Show("p.vorpart");
  // Shown last, so q's editor is the current one when p's is closed.
  VORFrmEditor* current = Show("q.vorpart");
  VORDocument* part = Loaded("p.vorpart");

  // The marker's reference count tells who still holds it, so it is placed in everything that
  // closing must clear.
  VORBaseUnknown_var marker(new VORObject("Marker"));
  VORListPtrVORBaseUnknown rootToLeaf;
  rootToLeaf.Append(part);
  rootToLeaf.Append(marker.get());
  VORPathElement_var path(new VORPathElement(rootToLeaf));
  editor->GetCSO()->AddElement(path.get());
  editor->GetHSO()->AddElement(marker.get());
  editor->GetPSO()->AddElement(path.get());
  editor->SetUIActiveObject(path.get());
  editor->GetNoEngine()->Record("Edit", {marker.get()});
  // Recorded in the other editor's stack, but about the part being closed. Left there, it would
  // keep a reference to a document that is gone.
  current->GetNoEngine()->Record("Edit", {part});
  ASSERT_EQ(VORCopyToClipboard(part, marker.get()), S_OK);
  // Makes sure that something holds the marker now; otherwise the count of 1 checked after closing
  // would prove nothing.
  ASSERT_GT(marker->RefCount(), 1u);

  VORPdiCloseEditor(editor);
  // The sets, the active object, the undo stack and the clipboard let go.
  EXPECT_EQ(path->RefCount(), 1u);
  // The path holds the marker as its leaf, so this handle must go before the marker's count can
  // fall to 1.
  path = nullptr;
  EXPECT_EQ(marker->RefCount(), 1u);
  EXPECT_EQ(VORGetClipboardSize(), 0);
  EXPECT_EQ(current->GetNoEngine()->GetSize(), 0); // the current editor's undo stack
  EXPECT_TRUE(part->IsNull());                     // nothing else needed it
  EXPECT_EQ(VORAfrGetEditorFromDocument(part), nullptr);
  EXPECT_EQ(Layout()->GetWindowCount(), 1);
}

TEST_F(EditorServicesTest, ClosingKeepsWhatOthersStillNeed) {
  Write("p.vorpart");
  Write("q.vorpart");
  // The product links to p, so opening it loads p too, and Show can find p without a separate
  // Open.
  Write("top.vorproduct", {"p.vorpart"});
  Open("top.vorproduct");
  Open("q.vorpart");
  VORApplicationFrame::CreateFrame();
  VORFrmEditor* editor = Show("p.vorpart");
  VORBaseUnknown_var copied(new VORObject("Marker"));
  // The clipboard content comes from q, not from the document whose editor is closed. In the test
  // before, it came from the closed one and was emptied.
  ASSERT_EQ(VORCopyToClipboard(Loaded("q.vorpart"), copied.get()), S_OK);

  VORPdiCloseEditor(editor);
  EXPECT_NE(Loaded("p.vorpart"), nullptr); // the product still places it
  EXPECT_EQ(VORAfrGetEditorFromDocument(Loaded("p.vorpart")), nullptr);
  EXPECT_EQ(VORGetClipboardSize(), 1); // copied from another document
}

TEST_F(EditorServicesTest, AClosedEditorOrNoEditorIsLeftAlone) {
  VORPdiCloseEditor(nullptr);
  Write("p.vorpart");
  Write("q.vorpart");
  Open("p.vorpart");
  Open("q.vorpart");
  VORApplicationFrame::CreateFrame();
  // The smart pointer keeps the editor object alive after CloseEditor, so that the later call gets
  // a valid pointer to an editor without a window.
  VORFrmEditor_var closed(Show("p.vorpart"));
  Layout()->CloseEditor(closed.get());
  VORFrmEditor* current = Show("q.vorpart");
  current->GetNoEngine()->Record("Edit", {Loaded("q.vorpart")});
  VORPdiCloseEditor(closed.get());
  // Closing an open editor would have emptied the current undo stack, as tested above. Here the
  // record stays and p stays loaded, so nothing was done.
  EXPECT_EQ(current->GetNoEngine()->GetSize(), 1);
  EXPECT_NE(Loaded("p.vorpart"), nullptr);
}

// ---- undo stacks --------------------------------------------------------------------------

TEST_F(EditorServicesTest, EmptyingTheUndoStacksOfDocuments) {
  EXPECT_EQ(VORPdiEmptyUndo(), S_OK); // batch: nothing to empty
  Write("p.vorpart");
  Write("q.vorpart");
  Write("r.vorpart");
  Open("p.vorpart");
  Open("q.vorpart");
  Open("r.vorpart");
  VORApplicationFrame::CreateFrame();
  VORFrmEditor* p = Show("p.vorpart");
  // Shown last, so q's editor is current for the VORPdiEmptyUndo call at the end.
  VORFrmEditor* q = Show("q.vorpart");
  p->GetNoEngine()->Record("Edit", {Loaded("p.vorpart")});
  q->GetNoEngine()->Record("Edit", {Loaded("q.vorpart")});

  // The null entry and r, which is open but has no editor, must be passed over without harm.
  VORListPtrVORDocument documents{Loaded("p.vorpart"), nullptr, Loaded("r.vorpart")};
  VORPdiEmptyUndoEditorsOfDocuments(documents);
  EXPECT_EQ(p->GetNoEngine()->GetSize(), 0);
  // Being the current editor does not matter here: q is not in the list, so its record stays.
  EXPECT_EQ(q->GetNoEngine()->GetSize(), 1);

  EXPECT_EQ(VORPdiEmptyUndo(), S_OK); // q's editor is the current one
  EXPECT_EQ(q->GetNoEngine()->GetSize(), 0);
}

} // namespace
