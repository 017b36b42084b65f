// What the user works on, as PDM items: real selections in editors of a small
// workspace, walked the way the PDM side's engines ask for them.
#include "VORApplicationFrame.h"
#include "VORDocumentServices.h"
#include "VORDrawing.h"
#include "VORFrmEditor.h"
#include "VORPdiEngineAdapterInt.h"
#include "VORProduct.h"
#include "VORSelection.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using json = VORWorkspace::json;
using Names = std::vector<std::string>;

// An engine assembly: a crankshaft sub-assembly placing a piston twice and an
// internal kit, a bolt, a pump kept unloaded as a stand-in product and a fan
// kept unloaded with only its path; a drawing with one sheet and one view.
class CurrentItemsTest : public VORTest {
protected:
  // The tree the cases walk is top holding Crank.1, Bolt.1, Pump.1 and Fan.1, with Piston.1,
  // Piston.2 and Kit.1 under Crank.1. Selection paths are these instance names joined with "/", so
  // renaming an instance here breaks the cases that spell it.
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
    ws->Part("piston");
    ws->Part("bolt");
    ws->Part("pump");
    ws->Part("fan");
    // Kit is a component described inside crank's own file, not a file of its own. That is why the
    // item for Kit.1 is expected to carry the file name crank.vorproduct.
    json crank;
    crank["product"]["components"] = json::array({{{"name", "Kit"}}});
    ws->Product("crank",
                {VORWorkspace::Instance("Piston.1", "piston.vorpart"),
                 VORWorkspace::Instance("Piston.2", "piston.vorpart"),
                 VORWorkspace::ComponentInstance("Kit.1", "Kit")},
                crank);
    json pump = VORWorkspace::Instance("Pump.1", "pump.vorpart");
    // The two unloaded forms give different answers: Pump.1 still yields an item for its file,
    // while Fan.1 yields none and the walk has to go on to its parent.
    pump["unloaded"] = "product";
    json fan = VORWorkspace::Instance("Fan.1", "fan.vorpart");
    fan["unloaded"] = "path";
    ws->Product("top", {VORWorkspace::Instance("Crank.1", "crank.vorproduct"),
                        VORWorkspace::Instance("Bolt.1", "bolt.vorpart"), pump, fan});
    ws->Drawing("plan", {VORWorkspace::Sheet("Sheet.1", {VORWorkspace::View("Front", {})})});
    // Edit opens its windows through the current layout, so the frame has to exist before a test
    // calls it.
    VORApplicationFrame::CreateFrame();
  }
  // The workspace goes first and the base fixture last, the reverse of the order in SetUp.
  void TearDown() override {
    ws.reset();
    VORTest::TearDown();
  }

  // Opens the file in a new editor (the current one) and selects the paths.
  VORFrmEditor* Edit(const std::string& file, const Names& selection = {}) {
    VORDocument* document = ws->Open(file);
    VORFrmWindow* window = document ? Layout()->OpenEditor(document) : nullptr;
    // A fatal assertion cannot be used in a function that returns a value, so a failed open is
    // recorded here and reported to the caller as a null editor.
    EXPECT_NE(window, nullptr) << file;
    if (!window) return nullptr;
    // Paths are selected in the order given, which matters because the adapter lists the later
    // selection first. A path that fails is recorded and the rest are still tried.
    for (const std::string& path : selection) {
      VORUnicodeString error;
      EXPECT_EQ(VORSelectPath(window->GetEditor(), path, error), S_OK)
          << path << ": " << error.str();
    }
    return window->GetEditor();
  }
  static VORFrmLayout* Layout() { return VORFrmLayout::GetCurrentLayout(); }

  // "kind file": the item's class and the file name of its real full name.
  static std::string Describe(const VORIDBItemInt_var& item) {
    // A null item becomes a text of its own, so a case can expect "no item" through the same
    // comparison as any other answer.
    if (!item) return "(none)";
    return std::string(item->IsA()) + " " + VORGetFileName(item->GetRealFullName()).str();
  }
  static Names Describe(const VORListValVORBaseUnknown_var& items) {
    Names names;
    // Order and repeats are kept, so comparing the names also checks the sequence and that two
    // selected instances of one part give two entries.
    for (const VORBaseUnknown_var& unknown : items)
      names.push_back(Describe(VORIDBItemInt_var(unknown)));
    return names;
  }
  static Names Describe(const VORListPtrVORDocument& documents) {
    Names names;
    for (VORDocument* document : documents)
      names.push_back(VORGetFileName(document->DisplayName()).str());
    return names;
  }

  // Held by pointer so that SetUp can build it after the base fixture is ready and TearDown can
  // destroy it before the base fixture ends.
  std::unique_ptr<VORWorkspace> ws;
  VORPdiEngineAdapterInt adapter;
};

// One row holds a selection and the answers of four adapter calls to it. The answers differ mainly
// where the selected object has no item of its own or no loaded document.
struct SelectionCase {
  const char* what;
  const char* file;
  Names selection;
  Names items;             // GetCurrentItems (parents walked)
  Names leafItems;         // GetCurrentItemsExcludeParents(…, 1)
  std::string currentItem; // GetCurrentItem
  Names documents;         // GetCurrentDocsAsItems
};

// Runs each row in an editor of its own and puts all four questions to the same selection, so the
// differences between the calls show side by side.
TEST_F(CurrentItemsTest, SelectedPathsStandForTheItemsThatOwnThem) {
  const std::string topDoc = "VOREDBItemInt_DocProduct top.vorproduct";
  const std::string crankDoc = "VOREDBItemInt_DocProduct crank.vorproduct";
  const std::string pistonDoc = "VOREDBItemInt_DocPart piston.vorpart";
  const std::string boltDoc = "VOREDBItemInt_DocPart bolt.vorpart";
  const std::string kit = "VOREDBItemInt_ASMProduct crank.vorproduct";
  // The pump's document is not loaded, so its item describes the file only. The same row expects
  // an empty document list, as there is no document to hand out.
  const std::string pump = "VOREDBItemInt_FileDesc pump.vorpart";
  const std::string planDoc = "VOREDBItemInt_DocDrawing plan.vordrawing";
  // For Fan.1 the leaf has no item, so the walk climbs to the root and GetCurrentItems gives top,
  // while the leaf-only call gives an empty list. For Piston.1, Bolt.1, Piston.2 the items come
  // back as piston, bolt, piston, but the documents as piston, bolt, because both pistons share
  // one file.
  const std::vector<SelectionCase> cases = {
      {"component whose reference is its document's root",
       "top.vorproduct",
       {"Crank.1"},
       {crankDoc},
       {crankDoc},
       crankDoc,
       {"crank.vorproduct"}},
      {"component two levels down",
       "top.vorproduct",
       {"Crank.1/Piston.2"},
       {pistonDoc},
       {pistonDoc},
       pistonDoc,
       {"piston.vorpart"}},
      {"component defined inside another product document",
       "top.vorproduct",
       {"Crank.1/Kit.1"},
       {kit},
       {kit},
       kit,
       {"crank.vorproduct"}},
      {"component kept unloaded", "top.vorproduct", {"Pump.1"}, {pump}, {pump}, pump, {}},
      {"leaf that stands for no item: the root product stands for the document",
       "top.vorproduct",
       {"Fan.1"},
       {topDoc},
       {},
       topDoc,
       {"top.vorproduct"}},
      {"the root alone", "top.vorproduct", {""}, {topDoc}, {topDoc}, topDoc, {"top.vorproduct"}},
      {"two selections, the later first, each document once",
       "top.vorproduct",
       {"Crank.1/Piston.1", "Bolt.1", "Crank.1/Piston.2"},
       {pistonDoc, boltDoc, pistonDoc},
       {pistonDoc, boltDoc, pistonDoc},
       pistonDoc,
       {"piston.vorpart", "bolt.vorpart"}},
      {"sheet stands for its drawing",
       "plan.vordrawing",
       {"Sheet.1"},
       {planDoc},
       {planDoc},
       planDoc,
       {"plan.vordrawing"}},
      {"view stands for no item: its sheet's drawing",
       "plan.vordrawing",
       {"Sheet.1/Front"},
       {planDoc},
       {},
       planDoc,
       {"plan.vordrawing"}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.what);
    VORFrmEditor* editor = Edit(c.file, c.selection);
    // The assertion ends the whole test, not just this row, because everything below uses the
    // editor.
    ASSERT_NE(editor, nullptr);

    // The out values are declared inside the loop, so nothing from one row can be mistaken for the
    // answer to the next.
    VORListValVORBaseUnknown_var items;
    adapter.GetCurrentItems(items);
    EXPECT_EQ(Describe(items), c.items);
    VORListValVORBaseUnknown_var leafItems;
    // The return value counts the selected objects, not the items found: for Fan.1 it is 1
    // although leafItems stays empty.
    EXPECT_EQ(VORPdiEngineAdapterInt::GetCurrentItemsExcludeParents(leafItems, 1),
              static_cast<int>(c.selection.size()));
    EXPECT_EQ(Describe(leafItems), c.leafItems);
    VORIDBItemInt_var item;
    adapter.GetCurrentItem(item);
    EXPECT_EQ(Describe(item), c.currentItem);
    VORListPtrVORDocument documents;
    adapter.GetCurrentDocsAsItems(documents);
    EXPECT_EQ(Describe(documents), c.documents);
    // Closing the editor takes its selection out of play before the next row opens another one.
    Layout()->CloseEditor(editor);
  }
}

// Covers three states with nothing selected: a document never saved, a product whose file is gone
// and a part whose file is gone.
TEST_F(CurrentItemsTest, WithoutSelectionTheActiveDocumentStandsIn) {
  // An unsaved new document.
  VORDocument* fresh = nullptr;
  ASSERT_EQ(VORDocumentServices::New("VORPart", fresh), S_OK);
  VORFrmWindow* window = Layout()->OpenEditor(fresh);
  ASSERT_NE(window, nullptr);
  VORListPtrVORDocument documents;
  adapter.GetCurrentDocsAsItems(documents);
  ASSERT_EQ(documents.Size(), 1);
  // This list type counts from 1, so index 1 is the first and here the only element.
  EXPECT_EQ(documents[1], fresh);
  VORIDBItemInt_var item;
  adapter.GetCurrentItem(item);
  EXPECT_EQ(item, VORIDBItemInt_var(fresh));

  // Documents whose files left the disk: a product gives nothing, a part is
  // still taken as the editor's document.
  for (const char* file : {"top.vorproduct", "bolt.vorpart"}) {
    SCOPED_TRACE(file);
    // The new editor becomes the current one, so the answers below are about this file and no
    // longer about the unsaved part.
    VORFrmEditor* editor = Edit(file);
    // The file is removed only after the editor has loaded it, which leaves a live document with
    // nothing on disk behind it.
    std::filesystem::remove(ws->Path(file));
    VORListPtrVORDocument missing;
    adapter.GetCurrentDocsAsItems(missing);
    EXPECT_EQ(Describe(missing),
              std::string(file) == "bolt.vorpart" ? Names{"bolt.vorpart"} : Names{});
    // The current item does not look at the disk.
    VORIDBItemInt_var current;
    // For top.vorproduct the document list above is empty, yet this call still gives the item of
    // the editor's document.
    adapter.GetCurrentItem(current);
    EXPECT_EQ(current, VORIDBItemInt_var(editor->GetDocument()));
  }
}

// With Crank.1 active inside top's editor, the current item and documents must be crank's although
// the window still belongs to top.
TEST_F(CurrentItemsTest, AComponentEditedInContextIsTheActiveDocument) {
  VORFrmEditor* editor = Edit("top.vorproduct");
  VORPathElement_var inContext;
  VORUnicodeString error;
  ASSERT_EQ(VORBuildSelectedPath(editor->GetDocument(), "Crank.1", inContext, error), S_OK);
  // The active object is given as a path from the root to Crank.1, and from here on the adapter's
  // answers follow the leaf of that path.
  editor->SetUIActiveObject(inContext.get());

  VORDocument* active = nullptr;
  // The call answers whether the given document is the active one and also hands out the document
  // that is, here crank instead of top.
  EXPECT_FALSE(IsActiveDocument(editor, editor->GetDocument(), active));
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(VORGetFileName(active->StorageName()), VORUnicodeString("crank.vorproduct"));

  VORIDBItemInt_var item;
  adapter.GetCurrentItem(item);
  EXPECT_EQ(Describe(item), "VOREDBItemInt_DocProduct crank.vorproduct");
  VORIDBItemInt_var docItem;
  adapter.GetCurrentDocAsItem(docItem);
  EXPECT_EQ(Describe(docItem), "VOREDBItemInt_DocProduct crank.vorproduct");
  VORListPtrVORDocument documents;
  adapter.GetCurrentDocsAsItems(documents);
  EXPECT_EQ(Describe(documents), Names{"crank.vorproduct"});

  // Resetting makes the editor's own document active again, so the same question now gets the
  // opposite answer.
  editor->ResetUIActiveObject();
  EXPECT_TRUE(IsActiveDocument(editor, editor->GetDocument(), active));
}

TEST_F(CurrentItemsTest, NoEditorLeavesTheOutValuesAlone) {
  // SetUp created the frame, so it has to be destroyed to reach the state without any editor.
  VORApplicationFrame::DestroyFrame();
  VORIDBItemInt_var kept(ws->Open("bolt.vorpart"));
  // The handle starts filled, since an empty one could not show whether a call left it alone or
  // cleared it.
  VORIDBItemInt_var item = kept;
  adapter.GetCurrentDocAsItem(item);
  EXPECT_EQ(item, kept);
  adapter.GetCurrentItem(item);
  // The two calls differ without an editor: GetCurrentDocAsItem kept the handle as it was, while
  // GetCurrentItem sets it to null.
  EXPECT_FALSE(item);
  VORListValVORBaseUnknown_var items;
  EXPECT_EQ(VORPdiEngineAdapterInt::GetCurrentItemsExcludeParents(items, 0), 0);
  VORListPtrVORDocument documents;
  adapter.GetCurrentDocsAsItems(documents);
  EXPECT_EQ(items.Size() + documents.Size(), 0);
}

TEST_F(CurrentItemsTest, SelectionPathsThatLeadNowhereAreRefused) {
  VORDocument* top = ws->Open("top.vorproduct");
  VORDocument* plan = ws->Open("plan.vordrawing");
  // The error is a fragment looked for inside the message, so wording around it may change without
  // breaking the test.
  struct Bad {
    VORDocument* document;
    const char* path;
    const char* error;
  };
  // Each path fails at a different step. "Crank.1//Piston.1" splits into Crank.1, an empty name
  // and Piston.1, and is refused for the empty name before Piston.1 could be found.
  for (const Bad& bad : {Bad{top, "Crank.9", "no instance \"Crank.9\" in the root product"},
                         Bad{top, "Crank.1//Piston.1", "empty name"},
                         Bad{top, "Pump.1/Rotor.1", "no instance \"Rotor.1\" under \"Pump.1\""},
                         Bad{plan, "Sheet.2", "no sheet \"Sheet.2\""},
                         Bad{plan, "Sheet.1/Top", "no view \"Top\" on sheet \"Sheet.1\""}}) {
    VORPathElement_var path;
    VORUnicodeString error;
    EXPECT_EQ(VORBuildSelectedPath(bad.document, bad.path, path, error), E_FAIL) << bad.path;
    // A refused path must leave the handle null, so a caller cannot go on with a half-built path.
    EXPECT_FALSE(path);
    EXPECT_NE(error.Search(bad.error), -1) << error.str();
  }
}

// Here the object itself is converted, without the climb to a parent that a selection gets. A
// sheet therefore gives a sheet item rather than its drawing's, and a view gives nothing.
TEST_F(CurrentItemsTest, ObjectsAndPathsTurnIntoItems) {
  VORDocument* top = ws->Open("top.vorproduct");
  VORDocument* plan = ws->Open("plan.vordrawing");
  VORPathElement_var piston, kit;
  VORUnicodeString error;
  ASSERT_EQ(VORBuildSelectedPath(top, "Crank.1/Piston.1", piston, error), S_OK);
  ASSERT_EQ(VORBuildSelectedPath(top, "Crank.1/Kit.1", kit, error), S_OK);
  // The expected text also decides the expected result code: "(none)" stands for E_FAIL and a null
  // item, anything else for S_OK.
  struct Case {
    VORBaseUnknown* object;
    std::string expected;
  };
  for (const Case& c :
       {Case{top, "VOREDBItemInt_DocProduct top.vorproduct"},
        Case{static_cast<VORILinkableObject*>(plan->GetDrawing()->Sheets()[0]),
             "VOREDBItemInt_Sheet plan.vordrawing"},
        Case{piston->GetLeaf(), "VOREDBItemInt_DocPart piston.vorpart"},
        Case{kit->GetLeaf(), "VOREDBItemInt_ASMProduct crank.vorproduct"},
        Case{static_cast<VORILinkableObject*>(plan->GetDrawing()->Sheets()[0]->Views()[0]),
             "(none)"},
        Case{nullptr, "(none)"}}) {
    SCOPED_TRACE(c.expected);
    // The conversion takes a handle, so the raw pointer is wrapped first; the last case wraps a
    // null pointer.
    VORBaseUnknown_var object(c.object);
    VORIDBItemInt_var item;
    HRESULT hr = adapter.GetPdiDBItemIntFromVORBaseUnknown(object, item);
    EXPECT_EQ(hr, c.expected == "(none)" ? E_FAIL : S_OK);
    EXPECT_EQ(Describe(item), c.expected);
  }

  VORIDBItemInt_var item;
  // Opening top has loaded bolt through Bolt.1, so the file name leads to a document item. The fan
  // is kept unloaded in top, so its name below leads to a plain file item.
  EXPECT_EQ(adapter.GetPdiDBItemIntFromVORUnicodeString(ws->Path("bolt.vorpart"), item), S_OK);
  EXPECT_EQ(Describe(item), "VOREDBItemInt_DocPart bolt.vorpart");
  // A file that is not loaded.
  EXPECT_EQ(adapter.GetPdiDBItemIntFromVORUnicodeString(ws->Path("fan.vorpart"), item), S_OK);
  EXPECT_EQ(Describe(item), "VOREDBItemInt_FileDesc fan.vorpart");
  EXPECT_EQ(adapter.GetPdiDBItemIntFromVORUnicodeString("", item), E_FAIL);
  // The handle still held the fan's item from the call before, so this shows that a failing call
  // clears it.
  EXPECT_FALSE(item);
}

} // namespace

namespace {

// Instance names may hold "/" and backslashes; a path writes them escaped.
TEST_F(CurrentItemsTest, NamesHoldingSlashesAreSelectedEscaped) {
  // "Rod/Left.1" and "Rod" stand side by side on purpose: only the escape tells the single
  // instance "Rod/Left.1" from a child Left.1 under Rod. The C++ literals double each backslash,
  // so "Tail\\" is a name ending in one backslash.
  ws->Product("odd", {VORWorkspace::Instance("Rod/Left.1", "bolt.vorpart"),
                      VORWorkspace::Instance("Rod", "crank.vorproduct"),
                      VORWorkspace::Instance("Back\\Slash.1", "bolt.vorpart"),
                      VORWorkspace::Instance("Tail\\", "crank.vorproduct")});
  VORDocument* odd = ws->Open("odd.vorproduct");
  ASSERT_NE(odd, nullptr);
  struct Case {
    const char* path;
    Names leafToRoot; // instance names, empty when the path is refused
  };
  const Case cases[] = {
      {"Rod\\/Left.1", {"Rod/Left.1"}},
      {"Rod/Piston.1", {"Piston.1", "Rod"}},
      {"Rod/Left.1", {}},
      {"Back\\\\Slash.1", {"Back\\Slash.1"}},
      {"Back\\Slash.1", {"Back\\Slash.1"}}, // a backslash before a letter is the letter's
      {"Tail\\\\/Kit.1", {"Kit.1", "Tail\\"}},
      {"Tail\\/Kit.1", {}},
  };
  for (const Case& c : cases) {
    VORPathElement_var path;
    VORUnicodeString error;
    HRESULT hr = VORBuildSelectedPath(odd, c.path, path, error);
    if (c.leafToRoot.empty()) {
      EXPECT_EQ(hr, E_FAIL) << c.path;
      continue;
    }
    ASSERT_EQ(hr, S_OK) << c.path << ": " << error.str();
    Names names;
    // The path keeps a cursor: it is set to the leaf, and each NextFatherElement moves one step
    // towards the root until it returns null.
    path->InitToLeafElement();
    while (VORBaseUnknown* object = path->NextFatherElement()) {
      VORIProduct_var product(object);
      VORUnicodeString name;
      // Element 1 of the path is the root product, which the written path does not name, so it is
      // left out of the comparison.
      if (product && SUCCEEDED(product->GetPrdInstanceName(name)) && object != path->operator[](1))
        names.push_back(name.str());
    }
    EXPECT_EQ(names, c.leafToRoot) << c.path;
  }
}

} // namespace
