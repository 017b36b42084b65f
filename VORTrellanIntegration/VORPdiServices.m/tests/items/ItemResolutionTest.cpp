/*
 * Checks how paths, host objects and pairs of file name and UUID are resolved to items. A path
 * prefers the loaded document, then the file on disk, then the document environment, and last an
 * unreachable item. The fixture writes files but opens none, so each test decides through Open
 * what is in session. Expected items mostly come from wrapping the host object in a handle, and
 * are compared with the handle that the resolution function fills.
 */
#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORDrawing.h"
#include "VORPdiItemManager.h"
#include "VORPdiItemResolution.h"
#include "VORPdmVault.h"
#include "VORProduct.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

namespace {

// Fixed UUIDs, so that lookups can name an item: the first belongs to bracket.vorpart, the second
// to component SubA inside top, the third to spare.vorproduct.
const std::string kPart = "6f1c3a52-0d4e-4b7a-9a0c-2f6d8e1b7c44";
const std::string kComponent = "1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d";
const std::string kSpare = "4d5e6f70-8192-43a4-b5c6-d7e8f90a1b2c";

class ItemResolutionTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
    ws->Part("bracket", {{"uuid", kPart}});
    ws->Part("frame");
    // The order of the three instances matters, since tests address them by position: 1 is the
    // bracket, 2 the component, 3 the frame. The last is marked unloaded, so opening top leaves
    // frame.vorpart out of the session.
    ws->Product("top",
                {VORWorkspace::Instance("B.1", "bracket.vorpart"),
                 VORWorkspace::ComponentInstance("S.1", "SubA"),
                 {{"name", "F.1"}, {"reference", "frame.vorpart"}, {"unloaded", "product"}}},
                {{"product", {{"components", {{{"name", "SubA"}, {"uuid", kComponent}}}}}}});
    ws->Drawing("plan", {VORWorkspace::Sheet("Sheet.1")});
    ws->Product("spare", {}, {{"uuid", kSpare}});
  }
  void TearDown() override {
    ws.reset();
    VORTest::TearDown();
  }
  // Gives the expected side of the comparisons: the item handle made directly from a host object,
  // without the resolution functions under test.
  static VORIDBItemInt_var Of(VORBaseUnknown* object) { return VORIDBItemInt_var(object); }
  // The instances placed in a document's root product.
  static VORList<VORIProduct_var> Instances(VORDocument* document) {
    // This list type counts from 1, so the first instance is at index 1.
    VORList<VORIProduct_var> instances;
    PrdGiveDocRootProduct(document)->GetChildren(instances);
    return instances;
  }
  VORIDBItemInt_var FromPath(const std::string& path, unsigned char create,
                             HRESULT expected = S_OK) {
    VORIDBItemInt_var item;
    EXPECT_EQ(VORPdiDBItemFromFullPath(path, item, create), expected) << path;
    return item;
  }
  std::unique_ptr<VORWorkspace> ws;
};

TEST_F(ItemResolutionTest, APathResolvesInTheOrderOfPreference) {
  // A file on disk that is not loaded: its file descriptor item, always the same.
  std::string path = ws->Path("bracket.vorpart");
  VORIDBItemInt_var fd = FromPath(path, 1);
  ASSERT_TRUE(fd);
  EXPECT_STREQ(fd->IsA(), "VOREDBItemInt_FileDesc");
  // The second spelling must lead to the same item, not to a second one for the same file.
  EXPECT_TRUE(FromPath(ws->Path("x/../bracket.vorpart"), 1) == fd);

  // Once loaded, the document's item wins over the file descriptor.
  VORDocument* part = ws->Open("bracket.vorpart");
  // Creation is off and the file already has a file descriptor item, yet the document's item is
  // answered.
  EXPECT_TRUE(FromPath(path, 0) == Of(part));

  // A file only the document environment knows: its document descriptor item.
  std::string vaulted = ws->Path("vaulted.vorpart");
  ASSERT_EQ(VORPdmVault::Add(vaulted, "", -1, "PRT-9"), S_OK);
  // Nothing was written to disk for this path, so the file descriptor step finds nothing and the
  // search goes on to the environment.
  VORIDBItemInt_var descriptor = FromPath(vaulted, 1);
  ASSERT_TRUE(descriptor);
  EXPECT_STREQ(descriptor->IsA(), "VOREDBItemInt_DocDescriptor");

  // A path that leads nowhere: an unreachable item, only with creation.
  std::string gone = ws->Path("nowhere/gone.vorpart");
  // Must run before the lookup with creation, because afterwards the same call finds the stored
  // item and succeeds.
  EXPECT_FALSE(FromPath(gone, 0, E_FAIL));
  VORIDBItemInt_var unreachable = FromPath(ws->Path("nowhere/./gone.vorpart"), 1);
  ASSERT_TRUE(unreachable);
  EXPECT_STREQ(unreachable->IsA(), "VOREDBItemInt_Unreachable");
  // The stored name is the reduced one: "nowhere/./gone.vorpart" was asked for, and the item
  // reports it without the "./".
  EXPECT_EQ(unreachable->GetRealFullName(), gone.c_str());
  EXPECT_EQ(unreachable->GetUUID(), "");
  EXPECT_TRUE(FromPath(gone, 0) == unreachable);

  EXPECT_FALSE(FromPath("", 1, E_FAIL));
}

TEST_F(ItemResolutionTest, WithoutCreationOnlyExistingItemsAreAnswered) {
  std::string path = ws->Path("spare.vorproduct");
  // Filled with the item of another document, so the check below shows that a failed lookup clears
  // the handle.
  VORIDBItemInt_var item = Of(ws->Open("bracket.vorpart"));
  // The file exists on disk but is neither loaded nor known to the tables. Without creation that
  // is a failure here, although the item manager itself answers S_OK for a missing entry.
  EXPECT_EQ(VORPdiDBItemFromFullPath(path, item, 0), E_FAIL);
  EXPECT_FALSE(item); // cleared on failure
  // A failed lookup must leave no entry behind in either table.
  EXPECT_EQ(VORPdiItemManager::FileDescriptorTableSize(), 0);
  EXPECT_EQ(VORPdiItemManager::UnreachableTableSize(), 0);
}

TEST_F(ItemResolutionTest, HostObjectsGiveTheItemOfWhatTheyStandFor) {
  VORDocument* top = ws->Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORDocument* bracket = nullptr;
  // Nobody opened the bracket by name: it came into the session with top, through instance B.1.
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(ws->Path("bracket.vorpart"), bracket), S_OK);
  VORDocument* drawing = ws->Open("plan.vordrawing");
  ASSERT_TRUE(drawing);
  VORList<VORIProduct_var> instances = Instances(top);
  // Stops the test before the indexes 1 to 3 below could run past the list.
  ASSERT_EQ(instances.Size(), 3);

  struct Case {
    const char* what;
    VORBaseUnknown* object;
    VORIDBItemInt_var expected;
  };
  // Sheets count from 0, unlike the instance list.
  VORBaseUnknown* sheet = drawing->GetDrawing()->Sheets()[0];
  // Kept in a variable because the cases hold raw pointers; the root and the instances must stay
  // alive until the loop is done.
  VORIProduct_var root = PrdGiveDocRootProduct(top);
  const Case cases[] = {
      {"instance of another document's root", instances[1].get(), Of(bracket)},
      {"instance of a component", instances[2].get(), Of(top->FindComponent("SubA"))},
      {"mechanical feature", bracket->GetMechanicalPart(), Of(bracket)},
      {"drawing feature", drawing->GetDrawing(), Of(drawing)},
      {"sheet", sheet, Of(sheet)},
      {"document", top, Of(top)},
      {"the document's root product", root.get(), Of(top)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this check, a null expectation would match a null result and the case would pass
    // without proving anything.
    ASSERT_TRUE(c.expected);
    VORIDBItemInt_var item;
    EXPECT_EQ(VORPdiGetDBItemIntFromUnknown(c.object, item), S_OK);
    EXPECT_TRUE(item == c.expected);
  }

  // An instance whose reference stays unloaded: the item of its file.
  VORIDBItemInt_var unloaded;
  // Instance F.1 has no loaded reference to take an item from, so the answer is built from the
  // path of frame.vorpart.
  EXPECT_EQ(VORPdiGetDBItemIntFromUnknown(instances[3].get(), unloaded), S_OK);
  ASSERT_TRUE(unloaded);
  EXPECT_STREQ(unloaded->IsA(), "VOREDBItemInt_FileDesc");
  EXPECT_EQ(unloaded->GetRealFullName(), ws->Path("frame.vorpart").c_str());
}

// The rule differs from the path lookup: on failure this function keeps what the handle held, so
// callers must test the return code and not the handle.
TEST_F(ItemResolutionTest, ObjectsWithoutItemLeaveTheHandleAlone) {
  VORIDBItemInt_var kept = Of(ws->Open("bracket.vorpart"));
  VORIDBItemInt_var item = kept;
  EXPECT_EQ(VORPdiGetDBItemIntFromUnknown(nullptr, item), E_FAIL);
  VORBaseUnknown* linkType = const_cast<VORLinkType*>(VORLinkTypeServices::GetProduct());
  // Tests for failure in general, as the exact code for an object without an item is not fixed
  // here. The cast is needed because the function takes a pointer to a non-const object.
  EXPECT_TRUE(FAILED(VORPdiGetDBItemIntFromUnknown(linkType, item)));
  EXPECT_TRUE(item == kept);
}

TEST_F(ItemResolutionTest, AUuidIsLookedForInTheFileThenInDocumentsOfTheSameName) {
  VORDocument* top = ws->Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORDocument* bracket = nullptr;
  VORDocumentServices::GetDocumentInSession(ws->Path("bracket.vorpart"), bracket);
  // Both component cases expect this one item, whether the path names the real file or one in
  // another directory.
  VORIDBItemInt_var component = Of(top->FindComponent("SubA"));

  struct Case {
    const char* what;
    std::string path;
    std::string uuid;
    VORIDBItemInt_var expected;
  };
  VORIDBItemInt_var unreachable;
  // The item has to exist beforehand, because the last case expects this very item for the empty
  // UUID.
  VORPdiItemManager::GetUnreachable(ws->Path("gone.vorpart"), unreachable, 1);
  // The two paths under "elsewhere" have no file behind them. For "elsewhere/top.vorproduct" the
  // file itself gives nothing, so the loaded top.vorproduct is searched by name and yields SubA.
  const Case cases[] = {
      {"a loaded document by file name and UUID", ws->Path("elsewhere/bracket.vorpart"), kPart,
       Of(bracket)},
      {"an item of the file's document", ws->Path("top.vorproduct"), kComponent, component},
      {"the file's own item", ws->Path("spare.vorproduct"), kSpare,
       FromPath(ws->Path("spare.vorproduct"), 1)},
      {"an item of a document of the same name", ws->Path("elsewhere/top.vorproduct"), kComponent,
       component},
      {"an empty UUID is an item without UUID", ws->Path("gone.vorpart"), "", unreachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.expected);
    VORIDBItemInt_var item;
    EXPECT_EQ(VORPdiGetDBItemFromNameAndUUID(c.path, c.uuid, item), S_OK);
    EXPECT_TRUE(item == c.expected);
  }

  VORIDBItemInt_var item = component;
  // This UUID belongs to spare.vorproduct. The search covers the named file and documents of the
  // same name, so it must fail here rather than widen to other files, and it clears the handle.
  EXPECT_EQ(VORPdiGetDBItemFromNameAndUUID(ws->Path("top.vorproduct"), kSpare, item), E_FAIL);
  EXPECT_FALSE(item);
}

TEST_F(ItemResolutionTest, AllItemsOfADocumentStartWithItsOwn) {
  VORDocument* top = ws->Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORListValVORBaseUnknown_var items;
  EXPECT_EQ(VORPdiGetAllDBItemOfDocument(top, items), S_OK);
  // At least two, the document's own item and that of SubA; the test leaves room for further
  // items.
  ASSERT_GE(items.Size(), 2);
  // Index 1 is the first entry of this list.
  EXPECT_TRUE(items[1] == Of(top));
  // Locate answers a position counted from 1, so 0 means that the item is not in the list.
  EXPECT_TRUE(items.Locate(VORBaseUnknown_var(Of(top->FindComponent("SubA")))) != 0);
  // Items of referenced documents, such as the bracket, must not slip into the list.
  for (const auto& entry : items)
    EXPECT_EQ(VORIDBItemInt_var(entry)->GetDocument(), top);
  EXPECT_EQ(VORPdiGetAllDBItemOfDocument(nullptr, items), E_FAIL);
}

// Four documents are opened with nearly the same name, and two of them match. "Bracket.vorpart" is
// left out, so upper and lower case count as different.
TEST_F(ItemResolutionTest, DocumentsAreFoundByTheirWholeFileName) {
  ws->Part("a/bracket");
  ws->Part("b/bracket");
  ws->Part("c/Bracket");
  ws->Write("d/bracket.catalog");
  for (const char* file :
       {"a/bracket.vorpart", "b/bracket.vorpart", "c/Bracket.vorpart", "d/bracket.catalog"})
    ASSERT_TRUE(ws->Open(file)) << file;

  VORListPtrVORDocument documents;
  // A null entry is put in beforehand; if it were kept, the size below would be 3 instead of 2.
  documents.Append(nullptr); // the list is emptied first
  EXPECT_EQ(VORPdiGetAllDocsFromShortName("bracket.vorpart", documents), S_OK);
  ASSERT_EQ(documents.Size(), 2);
  // The matches come in the order in which the documents were opened, a before b.
  EXPECT_EQ(documents[1]->StorageName(), ws->Path("a/bracket.vorpart").c_str());
  EXPECT_EQ(documents[2]->StorageName(), ws->Path("b/bracket.vorpart").c_str());
  // The catalog is not for the PDM; the extension is part of the name.
  EXPECT_EQ(VORPdiGetAllDocsFromShortName("bracket.catalog", documents), S_OK);
  // Finding no document is not an error: the call answers S_OK and leaves the list empty, dropping
  // the two matches from before.
  EXPECT_EQ(documents.Size(), 0);
  EXPECT_EQ(VORPdiGetAllDocsFromShortName("bracket", documents), S_OK);
  EXPECT_EQ(documents.Size(), 0);
}

TEST_F(ItemResolutionTest, TheOemEnvironmentNameComesFromTheHost) {
  // Starts with a text, so the first check can show that a failed call empties the name instead of
  // leaving the old value.
  VORUnicodeString name = "old";
  VORSetEnv("VOR_OEM_ENVIRONMENT", nullptr);
  EXPECT_EQ(VORPdiGetBRASKEnvironment(name), E_FAIL);
  EXPECT_EQ(name, "");
  // Set after the first call, so the value must be read anew on each call and not kept from the
  // earlier failure.
  VORSetEnv("VOR_OEM_ENVIRONMENT", "B25_OEM");
  EXPECT_EQ(VORPdiGetBRASKEnvironment(name), S_OK);
  EXPECT_EQ(name, "B25_OEM");
}

} // namespace
