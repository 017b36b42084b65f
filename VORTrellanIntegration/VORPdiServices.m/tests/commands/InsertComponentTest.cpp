// The insert-component command driven end to end with scripted picks, and its
// free functions on real products.
#include "VORApplicationFrame.h"
#include "VORDialogs.h"
#include "VORDocEnvManager.h"
#include "VORDocumentServices.h"
#include "VORFmuServices.h"
#include "VORFrmEditor.h"
#include "VORPdiEngineInt.h"
#include "VORPdiEngineManager.h"
#include "VORPdiInsertComponent.h"
#include "VORProduct.h"
#include "VORReporter.h"
#include "VORSelection.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using json = VORWorkspace::json;
using Names = std::vector<std::string>;

// An assembly: a crankshaft placing a piston, a bolt, an inactive second
// crankshaft. Beside it: a washer, a second part numbered "Bolt", a copy of the
// bolt in another folder (same file name and UUID), a STEP file and a text file.
class InsertComponentTest : public VORTest {
protected:
  // Ghost.1 and Crank.1 both instantiate crank.vorproduct, so the active flag alone separates a
  // refused father from an accepted one. The piston, washer and bolt2 get no explicit UUID here;
  // the two bolt.vorpart files are given one on purpose.
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
    ws->Part("piston");
    ws->Part("washer");
    // One UUID goes into both bolt.vorpart files, which makes the copy look like the loaded bolt
    // by name and identity while its path differs. The conflict tests rely on this: with two
    // UUIDs, they would no longer exercise the same file under another path.
    std::string boltUuid = VORWorkspace::NewUuid();
    ws->Part("bolt", {{"uuid", boltUuid}, {"product", {{"name", "Bolt"}}}});
    ws->Write("copies/bolt.vorpart", {{"uuid", boltUuid}, {"product", {{"name", "Bolt"}}}});
    ws->Part("bolt2", {{"product", {{"name", "Bolt"}}}});
    ws->WriteText("gear.stp", "ISO-10303-21;\n");
    ws->WriteText("notes.txt", "notes\n");
    ws->Product("crank", {VORWorkspace::Instance("Piston.1", "piston.vorpart")});
    json ghost = VORWorkspace::Instance("Ghost.1", "crank.vorproduct");
    ghost["active"] = false;
    ws->Product("top", {VORWorkspace::Instance("Crank.1", "crank.vorproduct"),
                        VORWorkspace::Instance("Bolt.1", "bolt.vorpart"), ghost});
  }
  // The recorder is reset first, while the workspace and the base fixture are still in place,
  // because OpenAssembly handed it an item of the open document.
  void TearDown() override {
    VORPdiEngineRecorder::Reset();
    ws.reset();
    VORTest::TearDown();
  }

  // The assembly open in an editor of an interactive host whose PDM engine
  // answers it as the current document.
  VORFrmEditor* OpenAssembly() {
    // Sets top, which RunCommand and most checks read, so a test calls this before anything else.
    // The frame comes first because the editor is then requested from the current layout. The
    // result is null when no window was opened.
    VORApplicationFrame::CreateFrame();
    top = ws->Open("top.vorproduct");
    EXPECT_NE(top, nullptr);
    VORFrmWindow* window = VORFrmLayout::GetCurrentLayout()->OpenEditor(top);
    VORIPdiEngineManager_var(VORSession::GetPtrSession())->SetCurrentEngine("LUMEngine");
    VORPdiEngineRecorder::SetCurrentDocAsItem(VORIDBItemInt_var(top));
    // Clearing comes last, so DialogNames reports just what the test triggers afterwards and none
    // of the dialogs that opening might have recorded.
    VORDialogs::ClearRecorded();
    return window ? window->GetEditor() : nullptr;
  }
  // Looks a workspace file up in the session and does not open it. The result code is dropped;
  // callers check the pointer, which starts out null.
  VORDocument* Loaded(const std::string& file) {
    VORDocument* document = nullptr;
    VORDocumentServices::GetDocumentInSession(ws->Path(file), document);
    return document;
  }
  // The names of the instances placed directly under a document's root.
  Names InstancesOf(const std::string& file) {
    // A document that is not found gives an empty list, so a comparison with the expected names
    // fails with a readable message and no null pointer is followed.
    Names names;
    VORDocument* document = Loaded(file);
    if (!document) return names;
    for (VORPrdObject* instance : document->GetRootProduct()->GetInstances())
      names.push_back(instance->GetName().str());
    return names;
  }
  static Names DialogNames() {
    Names names;
    for (const VORDialogRecord& record : VORDialogs::Recorded())
      names.push_back(record.name.str());
    return names;
  }
  // Starts the command and picks a father in the product tree.
  VORStateCommand_var RunCommand(const std::string& fatherPath) {
    // Chooser answers have to be scripted before this call: the pick on the father drives the
    // command onwards, and the chart test expects it to be done as soon as this returns. The
    // returned handle keeps the finished command available for its history and status.
    VORStateCommand* started = VORStateCommands::Start("VORPdiInsertComponent");
    EXPECT_NE(started, nullptr);
    VORStateCommand_var command(started);
    VORPathElement_var path;
    VORUnicodeString error;
    EXPECT_EQ(VORBuildSelectedPath(top, fatherPath, path, error), S_OK) << error.str();
    EXPECT_EQ(VORStateCommands::Pick(path.get()), S_OK);
    return command;
  }
  VORListPtrVORIDocId Identifiers(const Names& files) {
    // Builds the input of VORPdiAddSelectedComponentsFromDocIds directly, so tests can call it
    // without the path conversion of VORPdiAddSelectedComponents. The type passed along is taken
    // from the extension of the file name.
    VORListPtrVORIDocId identifiers;
    VORIDocEnvironment_var fenwick = VORDocEnvManager::GetEnvironment("Fenwick");
    for (const std::string& file : files) {
      VORIDocId* identifier = nullptr;
      EXPECT_EQ(fenwick->CreateDocId(ws->Path(file), GetFileExtensionName(file), identifier), S_OK);
      identifiers.Append(identifier);
    }
    return identifiers;
  }

  std::unique_ptr<VORWorkspace> ws;
  // Set by each OpenAssembly. Once a test unloads the platform, the pointer refers to a document
  // of the old session and must not be used until the next OpenAssembly.
  VORDocument* top = nullptr;
};

// One run of the command: what the user does (father, cancel, picks) and what must be seen
// afterwards. Leaving picks empty without cancel scripts no chooser answer at all, which suits
// fathers refused before the chooser opens.
struct ChartCase {
  const char* what;
  const char* father;
  bool cancel;
  Names picks;
  Names dialogs;        // recorded, in order
  Names crankInstances; // crank.vorproduct's root afterwards
  // In these cases -1 marks a refused father and 1 a part number warning. A 0 does not promise
  // that everything went in: the identity conflict and the refused text file also end with 0.
  int status;
  Names history;
  // True in exactly the cases that add an instance. Refusals, Cancel and the identity conflict
  // must leave the undo record alone.
  bool undoEmptied;
};

// The cases cover the chart by where it stops: a refused father ends in the first state, Cancel in
// the second, and picks go through all of them even when none can be inserted.
TEST_F(InsertComponentTest, TheStateChartRunsEndToEnd) {
  const Names allStates = {"SelectComponents", "SelectComponentsTobeInserted", "CheckPartNumber",
                           "(end)"};
  // Instances are named after the product, not the file: bolt2.vorpart gives "Bolt.1" because its
  // product is named Bolt. That number already belongs to bolt.vorpart in the assembly, hence the
  // extra dialog and status 1. In the mixed case notes.txt comes first, which shows that a refused
  // type does not stop the picks after it, and that gear and washer keep their order.
  const std::vector<ChartCase> cases = {
      {"an inactive father is refused",
       "Ghost.1",
       false,
       {},
       {"InsertWarning"},
       {"Piston.1"},
       -1,
       {"SelectComponents", "(end)"},
       false},
      {"a father made from a part is refused",
       "Bolt.1",
       false,
       {},
       {"InsertWarning"},
       {"Piston.1"},
       -1,
       {"SelectComponents", "(end)"},
       false},
      {"Cancel ends silently",
       "Crank.1",
       true,
       {},
       {"Insert_Component"},
       {"Piston.1"},
       0,
       {"SelectComponents", "SelectComponentsTobeInserted", "(end)"},
       false},
      {"a picked part is inserted, no warning without conflict",
       "Crank.1",
       false,
       {"washer.vorpart"},
       {"Insert_Component"},
       {"Piston.1", "washer.1"},
       0,
       allStates,
       true},
      {"a part number met twice warns",
       "Crank.1",
       false,
       {"bolt2.vorpart"},
       {"Insert_Component", "InsertComponentNotifyDlg"},
       {"Piston.1", "Bolt.1"},
       1,
       allStates,
       true},
      {"a document there under another identity is not inserted",
       "Crank.1",
       false,
       {"copies/bolt.vorpart"},
       {"Insert_Component", "Reporting"},
       {"Piston.1"},
       0,
       allStates,
       false},
      {"a type not accepted is refused, the others inserted",
       "Crank.1",
       false,
       {"notes.txt", "gear.stp", "washer.vorpart"},
       {"Insert_Component", "ErrorInsertComponent"},
       {"Piston.1", "gear.1", "washer.1"},
       0,
       allStates,
       true},
  };
  for (const ChartCase& c : cases) {
    SCOPED_TRACE(c.what);
    VORFrmEditor* editor = OpenAssembly();
    ASSERT_NE(editor, nullptr);
    // Puts one entry in the undo record, so that the size check below can tell an emptied record
    // (0) from an untouched one (1).
    editor->GetNoEngine()->Record("Move", {});
    if (c.cancel)
      VORDocChooserScript::PushCancel();
    else if (!c.picks.empty()) {
      // All picks of a case go into a single chooser answer, as in a multiple selection, and not
      // into one answer per file.
      std::vector<VORUnicodeString> paths;
      for (const std::string& pick : c.picks)
        paths.push_back(ws->Path(pick));
      VORDocChooserScript::PushPicks(paths);
    }

    VORStateCommand_var command = RunCommand(c.father);
    // The cast is unchecked; it holds because RunCommand starts the command under this class's
    // name.
    auto* insert = static_cast<VORPdiInsertComponent*>(command.get());
    EXPECT_TRUE(command->IsDone());
    EXPECT_EQ(command->GetHistory(), c.history);
    EXPECT_EQ(insert->GetStatus(), c.status);
    EXPECT_EQ(DialogNames(), c.dialogs);
    EXPECT_EQ(InstancesOf("crank.vorproduct"), c.crankInstances);
    EXPECT_EQ(editor->GetNoEngine()->GetSize(), c.undoEmptied ? 0 : 1);
    // No scripted answer may be left over, otherwise the next chooser would consume it. Cases that
    // push nothing pass as well.
    EXPECT_EQ(VORDocChooserScript::Pending(), 0);
    // The chooser is released when the command ends.
    EXPECT_EQ(insert->GetChooser(), nullptr);

    // Reload everything for the next case.
    command = nullptr;
    // The command handle is dropped before the libraries are unloaded, and these come down in the
    // reverse order of their loading. The insertions were never saved, so the next case finds
    // crank.vorproduct with Piston.1 alone again.
    VORPdiEngineRecorder::Reset();
    VORPdiServicesUnload();
    VORPlatformUnload();
    ASSERT_EQ(VORPlatformLoad(), S_OK);
    ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  }
}

// Both picks fail, each in its own way: the copied bolt becomes an entry in the session's
// reporter, the text file a message box. That gives three dialogs, counting the chooser.
TEST_F(InsertComponentTest, DialogsCarryTheirTextsAndTheConflictIsAProductError) {
  OpenAssembly();
  VORDocChooserScript::PushPicks({ws->Path("copies/bolt.vorpart"), ws->Path("notes.txt")});
  VORStateCommand_var command = RunCommand("Crank.1");
  const auto& dialogs = VORDialogs::Recorded();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].kind, "DocChooser");
  EXPECT_EQ(dialogs[0].title, "Insert Component");
  EXPECT_EQ(dialogs[0].parentName, "MainWindow");
  EXPECT_EQ(dialogs[0].style, 0x3001200u);
  // The session's reporter is shown once the picks were looked up.
  EXPECT_EQ(dialogs[1].name, "Reporting");
  EXPECT_EQ(dialogs[2].name, "ErrorInsertComponent");
  EXPECT_EQ(dialogs[2].style, 0xa100200u);
  EXPECT_EQ(dialogs[2].title, "Insert Component");
  EXPECT_NE(dialogs[2].text.Search("is not valid for the \"Insert Component...\" command."), -1);

  // The reporter's list counts from 1, so infos[1] is its single entry, whereas the vector of
  // message parameters below counts from 0.
  VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
  VORListValVORBaseUnknown_var infos;
  reporter->GetInfoList(infos);
  ASSERT_EQ(infos.Size(), 1);
  VORError* error = VORIReporterInfo_var(infos[1])->GetError();
  EXPECT_EQ(error->GetMessageKey(), "ProductERR_344880");
  EXPECT_EQ(error->GetMessageCatalog(), "VORProductErrorCatalog");
  EXPECT_EQ(error->GetInformationOnErrorType(), 3);
  ASSERT_EQ(error->GetNLSParameters().size(), 2u);
  // Search answers -1 when the text is absent. The first parameter must name the picked copy, and
  // the second must not mention the copy's folder, so swapping the two would fail here.
  EXPECT_NE(error->GetNLSParameters()[0].Search("copies/bolt.vorpart"), -1);
  EXPECT_EQ(error->GetNLSParameters()[1].Search("copies/"), -1);

  // Once the host lets go of the finished command, its three agents wait for
  // the end of the next event.
  command = nullptr;
  // A single call is not enough: three destructions are still queued after the first, and the
  // second brings the count to 0.
  VORStateCommands::RunDelayedDestructions();
  EXPECT_EQ(VORStateCommands::PendingDestructions(), 3);
  VORStateCommands::RunDelayedDestructions();
  EXPECT_EQ(VORStateCommands::PendingDestructions(), 0);
}

TEST_F(InsertComponentTest, EachDocumentGoesUnderEachFatherAndAFailureStopsNoOther) {
  OpenAssembly();
  VORDocument* crank = Loaded("crank.vorproduct");
  ASSERT_NE(crank, nullptr);
  crank->SetReadOnly(1); // the first father refuses every insertion
  VORListValVORBaseUnknown_var fathers;
  // The list order is the order of the fathers, with the refusing crank first. That position
  // matters, since success under the second father then proves that the loop went on after a
  // failure.
  fathers.Append(VORBaseUnknown_var(static_cast<VORIProduct*>(crank->GetRootProduct())));
  fathers.Append(VORBaseUnknown_var(static_cast<VORIProduct*>(top->GetRootProduct())));
  VORListValVORBaseUnknown_var added;
  // Two documents under two fathers make four attempts. The two under the crank fail and the two
  // under the top product succeed, hence E_FAIL together with two entries in added and two error
  // dialogs. Callers must therefore not read E_FAIL as "nothing was inserted".
  EXPECT_EQ(VORPdiAddSelectedComponentsFromDocIds(Identifiers({"washer.vorpart", "piston.vorpart"}),
                                                  fathers, &added),
            E_FAIL);
  EXPECT_EQ(InstancesOf("crank.vorproduct"), Names{"Piston.1"});
  EXPECT_EQ(InstancesOf("top.vorproduct"),
            (Names{"Crank.1", "Bolt.1", "Ghost.1", "washer.1", "piston.1"}));
  ASSERT_EQ(added.Size(), 2);
  EXPECT_EQ(DialogNames(), (Names{"ErrorInsertComponent", "ErrorInsertComponent"}));
  EXPECT_NE(VORDialogs::Recorded()[0].text.Search("failed to insert at least one document"), -1);
  EXPECT_EQ(top->GetDirtyStatus(), VOROmbDocModified);

  // A product cannot go into itself.
  VORDialogs::ClearRecorded();
  // Positions count from 1, so this removes the crank and leaves the top product as the only
  // father for the rest of the test.
  fathers.RemovePosition(1);
  EXPECT_EQ(
      VORPdiAddSelectedComponentsFromDocIds(Identifiers({"top.vorproduct"}), fathers, nullptr),
      E_FAIL);
  EXPECT_EQ(DialogNames(), Names{"ErrorInsertComponent"});

  // Full success answers 0; the instance names count on.
  EXPECT_EQ(
      VORPdiAddSelectedComponentsFromDocIds(Identifiers({"washer.vorpart"}), fathers, nullptr),
      S_OK);
  // washer.1 is there from the first call, so the second insertion of the same part takes the next
  // number.
  EXPECT_EQ(InstancesOf("top.vorproduct").back(), "washer.2");
}

TEST_F(InsertComponentTest, PathsWithoutIdentifierInsertNothing) {
  OpenAssembly();
  VORListValVORBaseUnknown_var fathers;
  fathers.Append(VORBaseUnknown_var(static_cast<VORIProduct*>(top->GetRootProduct())));
  VORListValVORUnicodeString paths;
  // An empty selection counts as success, unlike a path for which no identifier can be made.
  EXPECT_EQ(VORPdiAddSelectedComponents(paths, fathers, nullptr), S_OK);
  // The bad path first or last: nothing is inserted either way.
  ws->WriteText("noextension", "x");
  // Both orders are needed. If paths were converted and inserted one by one, the washer would
  // already be in place when the bad path came last; a count of 3 both times shows that conversion
  // is completed before the first insertion.
  for (bool badLast : {false, true}) {
    paths.RemoveAll();
    if (!badLast) paths.Append(ws->Path("noextension"));
    paths.Append(ws->Path("washer.vorpart"));
    if (badLast) paths.Append(ws->Path("noextension"));
    EXPECT_TRUE(FAILED(VORPdiAddSelectedComponents(paths, fathers, nullptr)));
    // The three are Crank.1, Bolt.1 and Ghost.1 from SetUp.
    EXPECT_EQ(InstancesOf("top.vorproduct").size(), 3u);
  }
  // Nothing clears the record between the calls, so this covers the whole test: a failed
  // conversion is told through the result code, without a dialog.
  EXPECT_TRUE(VORDialogs::Recorded().empty());
}

TEST_F(InsertComponentTest, SavingWritesTheNewInstancesForTheNextSession) {
  OpenAssembly();
  VORListValVORBaseUnknown_var fathers;
  fathers.Append(VORBaseUnknown_var(static_cast<VORIProduct*>(top->GetRootProduct())));
  VORListValVORUnicodeString paths;
  paths.Append(ws->Path("washer.vorpart"));
  paths.Append(ws->Path("gear.stp"));
  ASSERT_EQ(VORPdiAddSelectedComponents(paths, fathers, nullptr), S_OK);
  ASSERT_EQ(VORDocumentServices::SaveAs(top, top->StorageName(), "", 0), S_OK);

  // Everything is unloaded so that the assembly is read back from disk and not found in the
  // session. From here on top is stale; the checks use reopened or look documents up by path.
  VORPdiEngineRecorder::Reset();
  VORPdiServicesUnload();
  VORPlatformUnload();
  ASSERT_EQ(VORPlatformLoad(), S_OK);
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  VORDocument* reopened = ws->Open("top.vorproduct");
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(InstancesOf("top.vorproduct"),
            (Names{"Crank.1", "Bolt.1", "Ghost.1", "washer.1", "gear.1"}));
  // The STEP file is placed through a component linked to it.
  VORPrdObject* gear = reopened->FindComponent("gear");
  ASSERT_NE(gear, nullptr);
  bool linked = false;
  for (const VORDocLink& link : reopened->GetLinks())
    linked = linked || (link.owner == gear && link.target == ws->Path("gear.stp"));
  EXPECT_TRUE(linked);
  // Only the assembly was opened, so finding the washer shows that its saved instance brought the
  // part in.
  EXPECT_NE(Loaded("washer.vorpart"), nullptr);
}

TEST_F(InsertComponentTest, ANewInstanceIsAPointingLinkLikeAnyOther) {
  OpenAssembly();
  // Asked before the insertion, the pointed files do not keep that answer.
  const int pointedBefore = top->PointedFileNames().Size();
  // Locate answers a position counted from 1, so 0 means absent.
  EXPECT_EQ(top->PointedFileNames().Locate(ws->Path("washer.vorpart")), 0);
  VORListValVORBaseUnknown_var fathers;
  fathers.Append(VORBaseUnknown_var(static_cast<VORIProduct*>(top->GetRootProduct())));
  ASSERT_EQ(
      VORPdiAddSelectedComponentsFromDocIds(Identifiers({"washer.vorpart"}), fathers, nullptr),
      S_OK);
  VORDocument* washer = Loaded("washer.vorpart");
  ASSERT_NE(washer, nullptr);
  EXPECT_EQ(washer->IsPointedBy(1).Locate(top), 1);
  EXPECT_NE(top->PointedFileNames().Locate(ws->Path("washer.vorpart")), 0);
  EXPECT_EQ(top->PointedFileNames().Size(), pointedBefore + 1);
  // Unloading the washer turns the new instance into one of an unloaded file.
  ASSERT_EQ(VORSession::GetPtrSession()->UnloadDocument(washer), S_OK);
  // New instances are added at the end, so the last one is the washer's. It stays in the tree
  // after the unload and merely loses its reference.
  VORPrdObject* instance = top->GetRootProduct()->GetInstances().back();
  EXPECT_EQ(instance->GetReference(), nullptr);
  EXPECT_EQ(instance->GetUnloadedForm(), 1);
}

TEST_F(InsertComponentTest, TheAcceptedFileTypesAreOneLowerCaseTable) {
  const VORListValVORUnicodeString& types = VORPdiInsertComponentFileTypes();
  EXPECT_EQ(types.Size(), 41);
  std::set<std::string> unique;
  // The set drops duplicates, so 41 entries in both containers prove that no type is listed twice.
  // An entry with a capital letter would differ from its own lower-case form.
  for (const VORUnicodeString& type : types) {
    EXPECT_EQ(type, type.ToLower());
    unique.insert(type.str());
  }
  EXPECT_EQ(unique.size(), 41u);
  // Capitals in the question do not matter: "STEP" and "VORProduct" are found in a table that
  // holds lower-case entries.
  for (const char* type :
       {"vorpart", "VORProduct", "STEP", "stp", "igs", "iges", "stl", "3mf", "jt", "x_t", "sat"})
    EXPECT_TRUE(VORPdiIsInsertableFileType(type)) << type;
  // The question is not stripped: "step " with its trailing blank is refused although "STEP" is
  // accepted. An empty type is refused too.
  for (const char* type : {"vordrawing", "txt", "pdf", "", "step "})
    EXPECT_FALSE(VORPdiIsInsertableFileType(type)) << type;
}

} // namespace
