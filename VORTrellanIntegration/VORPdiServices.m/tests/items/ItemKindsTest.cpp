// Every item kind answers as its kind should, in every combination of the
// component and sheet expose modes.
#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORDrawing.h"
#include "VOREDBItemIntAdapter.h"
#include "VOREDBItemInt_ASMProduct.h"
#include "VOREDBItemInt_Proxy.h"
#include "VORPdiFullPathServices.h"
#include "VORPdiItemManager.h"
#include "VORPdmVault.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Adapter = VOREDBItemIntAdapter;
using json = VORWorkspace::json;

// Each value is different, so an answer taken from the wrong object shows. Some pairs differ in
// the first digit alone, such as kComponent and kPlan.
const std::string kPart = "6f1c3a52-0d4e-4b7a-9a0c-2f6d8e1b7c44";
const std::string kTop = "8d3a5b1e-2f4c-4e6a-8b7c-9d0e1f2a3b4c";
const std::string kComponent = "1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d";
const std::string kPlan = "2a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d";
const std::string kDrawing = "2b3c4d5e-6f70-4182-93a4-b5c6d7e8f901";
const std::string kSheet = "3c4d5e6f-7081-4293-a4b5-c6d7e8f90a1b";
const std::string kSpare = "4d5e6f70-8192-43a4-b5c6-d7e8f90a1b2c";
// Written into both model files, yet the table expects an empty UUID from their items.
const std::string kModel = "5e6f7081-92a3-44b5-86c7-e8f90a1b2c3d";
const std::string kVaulted = "6e6f7081-92a3-44b5-86c7-e8f90a1b2c3d";

// The expected answer of an item to each question in the table test. A null document means that
// the item stands for something that is not loaded.
struct Answers {
  std::string kind; // the class that answers
  std::string fullName;
  VORDocument* document;
  int isRoot;
  int isCFO;
  std::string fileType;
  std::string itemType;
  std::string behavior;
  std::string uuid;
};

// The two expose modes, passed on to the adapter's class-wide settings; 0 switches one off.
struct Modes {
  int component;
  int sheet;
};

// Sets up one source for each item kind: six opened documents, files left on disk unopened, and a
// vault entry for which no file is written here.
class ItemKindsTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
    ws->Part("bracket", {{"uuid", kPart}});
    ws->Product("top",
                {VORWorkspace::Instance("B.1", "bracket.vorpart"),
                 VORWorkspace::ComponentInstance("S.1", "SubA")},
                {{"uuid", kTop},
                 {"product", {{"components", {{{"name", "SubA"}, {"uuid", kComponent}}}}}}});
    ws->Product("plan", {}, {{"uuid", kPlan}, {"layout2D", true}});
    ws->Drawing("sheets", {{{"name", "Sheet.1"}, {"uuid", kSheet}}}, {{"uuid", kDrawing}});
    ws->WriteText("photo.jpg", "raster");
    ws->Write("design.model", {{"uuid", kModel}});
    // This product and the two files after it are not opened below, because file descriptors are
    // made for them.
    ws->Product("spare", {}, {{"uuid", kSpare}});
    ws->Write("unloaded.model", {{"uuid", kModel}});
    ws->WriteText("notes.pdf", "%PDF");
    ASSERT_EQ(VORPdmVault::Add(ws->Path("vaulted.vorpart"), kVaulted.c_str(), -1, "PRT-9"), S_OK);

    part = ws->Open("bracket.vorpart");
    top = ws->Open("top.vorproduct");
    plan = ws->Open("plan.vorproduct");
    drawing = ws->Open("sheets.vordrawing");
    raster = ws->Open("photo.jpg");
    model = ws->Open("design.model");
    ASSERT_TRUE(part && top && plan && drawing && raster && model);
  }
  // The workspace goes before the base fixture is taken down.
  void TearDown() override {
    ws.reset();
    VORTest::TearDown();
  }

  static VORIDBItemInt_var Of(VORBaseUnknown* object) { return VORIDBItemInt_var(object); }
  // The result code is not looked at here; the table test asserts that the item exists before it
  // asks anything.
  static VORIDBItemInt_var FileDescriptor(const std::string& path) {
    VORIDBItemInt_var item;
    VORPdiItemManager::GetFileDescriptor(path, item, 1);
    return item;
  }

  // The expectation is a function and not a value because several answers depend on the modes in
  // force when the item is asked.
  struct Row {
    std::string what;
    VORIDBItemInt_var item;
    std::function<Answers(Modes)> answers;
  };

  // The rows outlive this call, so their lambdas capture the local paths by value; a reference to
  // P or T would dangle once the function returns. Members such as ws and top are reached through
  // this and have to stay valid while the rows are used.
  std::vector<Row> Rows() {
    const std::string P = ws->Path("bracket.vorpart"), T = ws->Path("top.vorproduct"),
                      L = ws->Path("plan.vorproduct"), D = ws->Path("sheets.vordrawing");
    VORIDBItemInt_var partItem = Of(part);
    VORIDBItemInt_var proxy;
    CreateProxyItem(partItem, proxy);
    VORIDBItemInt_var descriptor, unreachable, noExtension;
    VORPdiItemManager::GetDocDescriptor(ws->Path("vaulted.vorpart"), descriptor, 1);
    VORPdiItemManager::GetUnreachable(ws->Path("nowhere/gone.vorpart"), unreachable, 1);
    VORPdiItemManager::GetUnreachable(ws->Path("nowhere/plain"), noExtension, 1);
    // Both choices are taken by value, so string literals of different length decay to the same
    // pointer type and fit into one conditional.
    auto on = [](int mode, auto yes, auto no) { return mode ? yes : no; };

    return {
        {"part document", partItem,
         [=, this](Modes) {
           // A part answers 0 to IsCFOType whatever the modes are, unlike the products and
           // drawings below.
           return Answers{"VOREDBItemInt_DocPart", P,    part, 1, 0, "VORPart", "VORPart",
                          "DesignDocument",        kPart};
         }},
        {"product document", Of(top),
         [=, this](Modes m) {
           // Of the answers of a product document, IsCFOType alone follows the component mode;
           // type, behaviour and UUID stay the same.
           return Answers{"VOREDBItemInt_DocProduct",
                          T,
                          top,
                          1,
                          on(m.component, 1, 0),
                          "VORProduct",
                          "VORProduct",
                          "AssemblyDocument",
                          kTop};
         }},
        {"2D product document", Of(plan),
         [=, this](Modes m) {
           // The file has the same extension as an ordinary product. The layout2D entry in its
           // content leads to the type VORProduct_2D, and that type to another behaviour.
           return Answers{"VOREDBItemInt_DocProduct",
                          L,
                          plan,
                          1,
                          on(m.component, 1, 0),
                          "VORProduct_2D",
                          "VORProduct_2D",
                          "LayoutDocument",
                          kPlan};
         }},
        {"drawing document", Of(drawing),
         [=, this](Modes m) {
           return Answers{"VOREDBItemInt_DocDrawing",
                          D,
                          drawing,
                          1,
                          on(m.component, 1, 0),
                          "VORDrawing",
                          "VORDrawing",
                          "DrawingDocument",
                          kDrawing};
         }},
        {"raster document", Of(raster),
         [=, this](Modes) {
           // For this kind of document the file extension serves as file type and item type.
           return Answers{"VOREDBItemInt_Doc",
                          ws->Path("photo.jpg"),
                          raster,
                          1,
                          0,
                          "jpg",
                          "jpg",
                          "ImageDocument",
                          ""};
         }},
        {"model document", Of(model),
         [=, this](Modes) {
           return Answers{"VOREDBItemInt_Doc",
                          ws->Path("design.model"),
                          model,
                          1,
                          0,
                          "model",
                          "model",
                          "DesignDocument",
                          ""};
         }},
        {"component", Of(top->FindComponent("SubA")),
         [=, this](Modes m) {
           // A component has no file of its own, so path, document and file type are those of the
           // product that holds it. With the component mode off it also takes over the product's
           // item type, behaviour and UUID: in mode 0 the answers are "VORProduct",
           // "AssemblyDocument" and kTop.
           return Answers{"VOREDBItemInt_ASMProduct",
                          T,
                          top,
                          0,
                          on(m.component, 1, 0),
                          "VORProduct",
                          on(m.component, "VORProduct_ASMPRODUCT", "VORProduct"),
                          on(m.component, "AssemblyComponent", "AssemblyDocument"),
                          on(m.component, kComponent, kTop)};
         }},
        {"sheet", Of(drawing->GetDrawing()->Sheets()[0]),
         [=, this](Modes m) {
           // Two modes act on a sheet independently: the component mode decides IsCFOType, item
           // type and behaviour, the sheet mode the UUID. With components 0 and sheets 1 the type
           // is "VORDrawing" but the UUID is kSheet; with 1 and 0 it is "VORDrawing_Sheet" with
           // kDrawing.
           return Answers{"VOREDBItemInt_Sheet",
                          D,
                          drawing,
                          0,
                          on(m.component, 1, 0),
                          "VORDrawing",
                          on(m.component, "VORDrawing_Sheet", "VORDrawing"),
                          on(m.component, "DrawingSheet", "DrawingDocument"),
                          on(m.sheet, kSheet, kDrawing)};
         }},
        {"file descriptor of a product", FileDescriptor(ws->Path("spare.vorproduct")),
         [=, this](Modes m) {
           // The product is not loaded, so there is no document, but the item still answers the
           // UUID written in the file and follows the component mode as a loaded product does.
           return Answers{"VOREDBItemInt_FileDesc",
                          ws->Path("spare.vorproduct"),
                          nullptr,
                          1,
                          on(m.component, 1, 0),
                          "VORProduct",
                          "VORProduct",
                          "AssemblyDocument",
                          kSpare};
         }},
        {"file descriptor of a model", FileDescriptor(ws->Path("unloaded.model")),
         [=, this](Modes) {
           // The same answers as for the opened model, apart from path and document.
           return Answers{"VOREDBItemInt_FileDesc",
                          ws->Path("unloaded.model"),
                          nullptr,
                          1,
                          0,
                          "model",
                          "model",
                          "DesignDocument",
                          ""};
         }},
        {"file descriptor of a file of unknown type", FileDescriptor(ws->Path("notes.pdf")),
         [=, this](Modes) {
           return Answers{"VOREDBItemInt_FileDesc",
                          ws->Path("notes.pdf"),
                          nullptr,
                          1,
                          0,
                          "pdf",
                          "pdf",
                          "AttachmentDocument",
                          ""};
         }},
        {"document descriptor", descriptor,
         [=, this](Modes) {
           // No file is written for this path: the UUID is the one given to the vault entry.
           return Answers{"VOREDBItemInt_DocDescriptor",
                          ws->Path("vaulted.vorpart"),
                          nullptr,
                          1,
                          0,
                          "VORPart",
                          "VORPart",
                          "DesignDocument",
                          kVaulted};
         }},
        {"unreachable path", unreachable,
         [=, this](Modes) {
           // Neither a file nor a vault entry stands behind this path. The types follow from the
           // extension and the behaviour from the type, while the UUID stays empty.
           return Answers{"VOREDBItemInt_Unreachable",
                          ws->Path("nowhere/gone.vorpart"),
                          nullptr,
                          1,
                          0,
                          "VORPart",
                          "VORPart",
                          "DesignDocument",
                          ""};
         }},
        {"unreachable path without extension", noExtension,
         [=, this](Modes) {
           // Without an extension there is no type, and without a type no behaviour.
           return Answers{"VOREDBItemInt_Unreachable",
                          ws->Path("nowhere/plain"),
                          nullptr,
                          1,
                          0,
                          "",
                          "",
                          "",
                          ""};
         }},
        {"proxy of a document", proxy,
         [=, this](Modes) {
           // A proxy differs from its source: it has no document, is not a root and answers 1 to
           // IsCFOType in every mode, where the part itself answers 1 to IsRoot and 0 to
           // IsCFOType. Path, types, behaviour and UUID are the same.
           return Answers{"Proxy", P, nullptr, 0, 1, "VORPart", "VORPart", "DesignDocument", kPart};
         }},
    };
  }

  std::unique_ptr<VORWorkspace> ws;
  VORDocument *part = nullptr, *top = nullptr, *plan = nullptr, *drawing = nullptr,
              *raster = nullptr, *model = nullptr;
};

TEST_F(ItemKindsTest, EveryKindAnswersItsTableInEveryExposeMode) {
  std::vector<Row> rows = Rows();
  // Inside one children-load scope answers are kept, and asked twice; the
  // expose modes change inside the scope, and the kept answers follow them.
  for (bool inScope : {false, true}) {
    if (inScope) Adapter::SetChildrenLoadMode(1);
    // Each step changes one of the two modes, and the last returns to the first pair. Inside the
    // scope, an answer kept under one pair must therefore not be given under another.
    for (Modes modes : {Modes{1, 1}, Modes{0, 1}, Modes{0, 0}, Modes{1, 0}, Modes{1, 1}}) {
      Adapter::SetExposeModeComponent(modes.component);
      Adapter::SetExposeModeSheet(modes.sheet);
      for (Row& row : rows) {
        // In a scope the second round can be served from kept answers and has to agree with the
        // first.
        for (int ask = 1; ask <= (inScope ? 2 : 1); ++ask) {
          SCOPED_TRACE(testing::Message()
                       << row.what << ", components " << modes.component << ", sheets "
                       << modes.sheet << (inScope ? ", in a scope, ask " : ", ask ") << ask);
          ASSERT_TRUE(row.item);
          Answers expected = row.answers(modes);
          EXPECT_EQ(row.item->IsA(), expected.kind);
          EXPECT_EQ(row.item->GetRealFullName(), expected.fullName.c_str());
          EXPECT_EQ(row.item->GetDocument(), expected.document);
          EXPECT_EQ(row.item->IsRoot(), expected.isRoot);
          EXPECT_EQ(row.item->IsCFOType(), expected.isCFO);
          EXPECT_EQ(row.item->GetFileType(), expected.fileType.c_str());
          EXPECT_EQ(row.item->GetItemType(), expected.itemType.c_str());
          EXPECT_EQ(row.item->GetClassBehavior(), expected.behavior.c_str());
          EXPECT_EQ(row.item->GetUUID(), expected.uuid.c_str());
        }
      }
    }
    // Closes the scope opened above, since the load mode is class-wide.
    if (inScope) Adapter::SetChildrenLoadMode(0);
  }
}

TEST_F(ItemKindsTest, ModifiedInMemoryFollowsTheHoldingDocument) {
  std::vector<Row> rows = Rows();
  for (VORDocument* document : {part, top, plan, drawing, raster, model})
    document->SetModifiedInMemory(true);
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Descriptors, unreachable paths and the proxy have no document and answer 0, the proxy even
    // though the part it was made from is modified.
    EXPECT_EQ(row.item->IsDirtyInMemory(), row.item->GetDocument() ? 1 : 0);
  }
  top->SetModifiedInMemory(false);
  // The component carries no modified state of its own: clearing the flag of the product is
  // enough.
  EXPECT_EQ(Of(top->FindComponent("SubA"))->IsDirtyInMemory(), 0);
}

TEST_F(ItemKindsTest, OnlyComponentsDefinedInsideADocumentHaveAComponentItem) {
  VORIProduct_var root = PrdGiveDocRootProduct(top);
  VORList<VORIProduct_var> instances;
  ASSERT_EQ(root->GetChildren(instances), S_OK);
  ASSERT_EQ(instances.Size(), 2);
  VORBaseUnknown* component = top->FindComponent("SubA");

  // The precondition looks at both the object and the interface asked for. The component passes
  // for the two item interfaces and fails for the third, although the object is the same.
  EXPECT_EQ(VOREDBItemInt_ASMProduct_PreCond(component, VORIDBItemInt::IID()), 1);
  EXPECT_EQ(VOREDBItemInt_ASMProduct_PreCond(component, VORIID("VORIAPdiDBItem")), 1);
  EXPECT_EQ(VOREDBItemInt_ASMProduct_PreCond(component, VORIID("VORIDBProperty")), 0);
  // The root product, the instances and a part document fail on the object, with an interface that
  // the component passed.
  EXPECT_EQ(VOREDBItemInt_ASMProduct_PreCond(root.get(), VORIDBItemInt::IID()), 0);
  for (int i = 1; i <= instances.Size(); ++i)
    EXPECT_EQ(VOREDBItemInt_ASMProduct_PreCond(instances[i].get(), VORIDBItemInt::IID()), 0);
  EXPECT_EQ(VOREDBItemInt_ASMProduct_PreCond(part, VORIDBItemInt::IID()), 0);

  // So the root product and the instances have no item of their own.
  EXPECT_FALSE(Of(root.get()));
  EXPECT_FALSE(Of(instances[1].get()));
}

TEST_F(ItemKindsTest, AProxyKeepsItsAnswersAfterItsSourceLeaves) {
  VORIDBItemInt_var source = Of(part);
  // The second handle starts out filled, so that a call which leaves it alone can be told from one
  // that clears it.
  VORIDBItemInt_var proxy, untouched = source;
  EXPECT_EQ(CreateProxyItem(source, proxy), S_OK);
  VORIDBItemInt_var none;
  // An empty source is no error: the call reports success and does not touch the out handle.
  EXPECT_EQ(CreateProxyItem(none, untouched), S_OK);
  EXPECT_TRUE(untouched == source);

  // Made outside a children-load scope: an empty list, the same on every call.
  VORIDBChildrenInt_var first, second;
  EXPECT_EQ(proxy->GetChildren(first), S_OK);
  EXPECT_EQ(proxy->GetChildren(second), S_OK);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Size(), 0);
  EXPECT_TRUE(first == second);

  source = nullptr;
  ASSERT_EQ(VORSession::GetPtrSession()->UnloadDocument(part), S_OK);
  // The document is gone after the unload, so the raw pointer must not be used again.
  part = nullptr;
  // With the source document unloaded, these answers have to come from the proxy itself.
  EXPECT_EQ(proxy->GetRealFullName(), ws->Path("bracket.vorpart").c_str());
  EXPECT_EQ(proxy->GetUUID(), kPart.c_str());
  EXPECT_EQ(proxy->GetFileType(), "VORPart");
  EXPECT_EQ(proxy->GetItemType(), "VORPart");
  EXPECT_EQ(proxy->GetClassBehavior(), "DesignDocument");
  EXPECT_EQ(proxy->GetDocument(), nullptr);
  EXPECT_EQ(proxy->IsRoot(), 0);
  EXPECT_EQ(proxy->IsCFOType(), 1);
  EXPECT_EQ(proxy->IsDirtyInMemory(), 0);
}

TEST_F(ItemKindsTest, PhysicalPathNeedsAStorageName) {
  VORUnicodeString path = "kept";
  // A failing call leaves the out string as it was, so a caller cannot recognise failure by an
  // empty path and has to check the result.
  EXPECT_EQ(VORPdjGetPhysicalPath(nullptr, path), E_FAIL);
  EXPECT_EQ(path, "kept");
  EXPECT_EQ(VORPdjGetPhysicalPath(part, path), S_OK);
  EXPECT_EQ(path, ws->Path("bracket.vorpart").c_str());

  VORDocument* fresh = nullptr;
  // A new document that was not saved has no file yet. Both path functions fail for it, while its
  // item answers an empty name further down.
  ASSERT_EQ(VORDocumentServices::New("VORPart", fresh), S_OK);
  path = "kept";
  EXPECT_EQ(VORPdjGetPhysicalPath(fresh, path), E_FAIL);
  EXPECT_EQ(VORPdiFullPathServices::GetPhysicalPath(fresh, path), E_FAIL);
  EXPECT_EQ(VORPdiFullPathServices::GetPhysicalPath(nullptr, path), E_FAIL);
  EXPECT_EQ(path, "kept");
  EXPECT_EQ(VORPdiFullPathServices::GetPhysicalPath(part, path), S_OK);
  EXPECT_EQ(path, ws->Path("bracket.vorpart").c_str());
  EXPECT_EQ(Of(fresh)->GetRealFullName(), "");
}

// Inside a scope a document's physical path is found once and then by the
// document. A document saved under another name in the scope answers its new
// file, in that scope and the next; one without a file fails there too.
TEST_F(ItemKindsTest, PhysicalPathsInAScopeFollowTheDocument) {
  ws->Part("a/gear");
  // The document is opened under a/ before that folder is renamed, so the path it was opened with
  // and the real path differ from here on.
  VORDocument* gear = ws->Open("a/gear.vorpart");
  VORDocument* fresh = nullptr;
  ASSERT_TRUE(gear);
  ASSERT_EQ(VORDocumentServices::New("VORPart", fresh), S_OK);
  // Its folder is replaced by a link: the real path is another text.
  std::filesystem::rename(ws->Path("a"), ws->Path("b"));
  // The link keeps a/gear.vorpart reachable, but resolving it leads to b/gear.vorpart, which is
  // the expected answer.
  std::filesystem::create_directory_symlink(ws->Path("b"), ws->Path("a"));
  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  VORUnicodeString path;
  // The second round asks for what the first has already found. The failure for the document
  // without a file has to repeat as well.
  for (int time = 0; time < 2; ++time) {
    EXPECT_EQ(VORPdjGetPhysicalPath(gear, path), S_OK);
    EXPECT_EQ(path, ws->Path("b/gear.vorpart").c_str());
    EXPECT_EQ(VORPdjGetPhysicalPath(fresh, path), E_FAIL);
  }
  // Saving gives the document a new file while the scope is still open, so the path found for
  // b/gear.vorpart must no longer be served.
  ASSERT_EQ(VORDocumentServices::SaveAs(gear, ws->Path("moved.vorpart"), "", 0), S_OK);
  EXPECT_EQ(VORPdjGetPhysicalPath(gear, path), S_OK);
  EXPECT_EQ(path, ws->Path("moved.vorpart").c_str());
  // Closing and reopening starts a new scope, in which the path has to be found afresh.
  VOREDBItemIntAdapter::SetChildrenLoadMode(0);
  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  EXPECT_EQ(VORPdjGetPhysicalPath(gear, path), S_OK);
  EXPECT_EQ(path, ws->Path("moved.vorpart").c_str());
  EXPECT_EQ(Of(gear)->GetRealFullName(), ws->Path("moved.vorpart").c_str());
  VOREDBItemIntAdapter::SetChildrenLoadMode(0);
}

} // namespace
