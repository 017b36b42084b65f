/*
 * Checks how the children of a product file are found when the file itself is not loaded: it is
 * opened for a moment, its structure is turned into child items, and it leaves the session again.
 * The fixture writes kit.vorproduct and its parts to a workspace, FileItem makes an item from a
 * path, and Descriptor gives the pointer the file-descriptor routines take. Entries flattens a
 * children list into values that compare as a whole, while SessionFiles, lock counts and
 * VORIsOpenStarted show what a read left behind. Tests that read children set the children load
 * mode to 1 first, and TearDown resets it.
 */
#include "VORBindParameters.h"
#include "VORDocumentServices.h"
#include "VOREDBChildrenInt.h"
#include "VOREDBItemIntAdapter.h"
#include "VOREDBItemInt_Proxy.h"
#include "VORPdiFileDescChildren.h"
#include "VORPdiItemResolution.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiStructureRoutines.h"
#include "VORPrdWorkModeServices.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORStorageManager.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORTestTimers.h"
#include "VORWorkspace.h"

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using json = VORWorkspace::json;
using Coefficients = std::array<double, 12>;

// One child as plain values, so that whole lists can be compared at once. An empty position means
// the list gave none, which differs from a position that moves nothing.
struct Entry {
  std::string child;
  std::string kind;
  std::string link;
  std::string name;
  int quantity = 1;
  std::vector<double> position;

  // Coefficients are compared exactly, without a tolerance; the positions used here are
  // translations by whole numbers.
  bool operator==(const Entry&) const = default;
};

// Used by the test framework to print lists that differ. Coefficients are not printed, so two
// entries that differ only in their position look alike in the output.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  out << "{" << e.child << ", " << e.kind << ", " << e.link << ", \"" << e.name << "\", "
      << e.quantity << (e.position.empty() ? "" : ", positioned") << "}";
  return out;
}

// The fixed array of twelve becomes a vector so that it can be compared with Entry::position,
// where empty stands for no position.
std::vector<double> Coefs(const Coefficients& c) {
  return {c.begin(), c.end()};
}

std::string FileName(const VORUnicodeString& path) {
  return VORGetFileName(path).str();
}

// A null list gives no entries, because the loop condition tests it before asking for its size.
// Each position must hold a child and a link type, as both are used directly.
std::vector<Entry> Entries(const VORIDBChildrenInt_var& list) {
  std::vector<Entry> entries;
  for (int i = 1; list && i <= list->Size(); ++i) {
    VORIDBItemInt_var child;
    list->GetChild(i, child);
    Entry e{
        FileName(child->GetRealFullName()), child->IsA(),         list->GetLinkType(i)->GetName(),
        list->GetInstanceName(i).str(),     list->GetQuantity(i), {}};
    // The coefficients are copied, so an Entry does not depend on the list it came from.
    if (const VORMathTransformation* position = list->GetPosition(i))
      e.position = {position->Coefficients().begin(), position->Coefficients().end()};
    entries.push_back(e);
  }
  return entries;
}

// A set of bare file names: load order does not matter, and two files of the same name in
// different directories would count as one.
std::set<std::string> SessionFiles() {
  std::set<std::string> files;
  for (VORDocument* document : VORPdiGetSession()->GetListOfDocuments())
    files.insert(FileName(document->StorageName()));
  return files;
}

// kit.vorproduct, not loaded, places the part bolt and the component Sub
// (which places bolt again); its "Default" representation shows shape.vorpart.
class FileDescChildrenTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
    ws->Part("bolt");
    ws->Part("shape");
    ws->Part("lonely");
    // The identity is chosen here and kept, so that a test can check that the proxy for Sub still
    // reports it after kit has closed.
    subUuid = VORWorkspace::NewUuid();
    json sub = {{"name", "Sub"},
                {"uuid", subUuid},
                {"instances", json::array({VORWorkspace::Instance("Bolt.2", "bolt.vorpart", q)})}};
    json subInstance = VORWorkspace::ComponentInstance("Sub.1", "Sub");
    // The position is added to the instance by hand, since ComponentInstance is given only the two
    // names.
    subInstance["position"] = p;
    json extra;
    extra["product"]["components"] = json::array({sub});
    extra["product"]["representations"] =
        json::array({json{{"name", "Default"}, {"documents", json::array({"shape.vorpart"})}}});
    ws->Product("kit", {VORWorkspace::Instance("Bolt.1", "bolt.vorpart", t), subInstance}, extra);
    kitPath = ws->Path("kit.vorproduct");
  }
  // The load mode is set through a static call and not through the fixture, so without the reset
  // it would carry over into the next test.
  void TearDown() override {
    VOREDBItemIntAdapter::ResetChildrenLoadMode();
    ws.reset();
    VORTest::TearDown();
  }

  // A failed lookup is recorded but does not stop the test; the item is returned as it is.
  VORIDBItemInt_var FileItem(const std::string& file) {
    VORIDBItemInt_var item;
    EXPECT_EQ(VORPdiDBItemFromFullPath(ws->Path(file), item, 1), S_OK);
    return item;
  }
  // The host descriptor behind a file-descriptor item.
  static VORBaseUnknown* Descriptor(const VORIDBItemInt_var& item) {
    return item ? item->GetImpl() : nullptr;
  }
  // Counts how often the named timer was started. A count of 0 is how a test proves that a file
  // was not opened.
  static unsigned long Calls(const char* name) { return VORTestTimerStarts("GetChildren", name); }

  std::unique_ptr<VORWorkspace> ws;
  std::string kitPath;
  std::string subUuid;
  // Each instance is moved along a different axis: t places Bolt.1, p places Sub.1, and q places
  // Bolt.2 inside Sub. A position handed to the wrong child therefore shows up in the comparison.
  Coefficients t = VORWorkspace::Translation(1, 0, 0);
  Coefficients p = VORWorkspace::Translation(0, 2, 0);
  Coefficients q = VORWorkspace::Translation(0, 0, 3);
};

TEST_F(FileDescChildrenTest, AFileIsReadForItsStructureAndLeavesTheSessionAsItWas) {
  // bolt is loaded for another product, so it stays when kit leaves again.
  ws->Product("holder", {VORWorkspace::Instance("Bolt.7", "bolt.vorpart")});
  ASSERT_TRUE(ws->Open("holder.vorproduct"));
  VORDocument* bolt = nullptr;
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(ws->Path("bolt.vorpart"), bolt), S_OK);
  VORIDBItemInt_var kit = FileItem("kit.vorproduct");
  ASSERT_STREQ(kit->IsA(), "VOREDBItemInt_FileDesc");
  // Taken after holder is open and the item for kit exists, so any difference later comes from
  // reading the children.
  std::set<std::string> before = SessionFiles();

  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  VORIDBChildrenInt_var children;
  ASSERT_EQ(kit->GetChildren(children), S_OK);
  std::vector<Entry> expected = {
      {"bolt.vorpart", "VOREDBItemInt_DocPart", "Product", "Bolt.1", 1, Coefs(t)},
      // The component lives in kit, which is gone: a proxy keeps its identity,
      // its instance data and its children.
      {"kit.vorproduct", "Proxy", "Product", "Sub.1", 1, Coefs(p)},
      {"shape.vorpart", "VOREDBItemInt_FileDesc", "Product", "", 1, {}}};
  EXPECT_EQ(Entries(children), expected);
  EXPECT_EQ(SessionFiles(), before);
  // Loading takes locks, so a count of 0 shows that none was left on a document that stays in the
  // session.
  EXPECT_EQ(bolt->LockCount(), 0);
  EXPECT_EQ(VORIsOpenStarted(), E_FAIL) << "the grouped open was ended";

  VORIDBItemInt_var proxy;
  children->GetChild(2, proxy);
  EXPECT_EQ(proxy->GetUUID(), subUuid);
  EXPECT_EQ(proxy->GetItemType(), "VORProduct_ASMPRODUCT");
  // The proxy has no document to offer, as kit has left the session, yet its UUID and type are
  // still known.
  EXPECT_EQ(proxy->GetDocument(), nullptr);
  VORIDBChildrenInt_var proxyChildren;
  ASSERT_EQ(proxy->GetChildren(proxyChildren), S_OK);
  // The child is Bolt.2, placed with q in the file, but it comes back with an empty name and no
  // position.
  std::vector<Entry> below = {{"bolt.vorpart", "VOREDBItemInt_DocPart", "Product", "", 1, {}}};
  EXPECT_EQ(Entries(proxyChildren), below) << "a proxy's children carry no instance data";

  // Read once per generation.
  VORIDBChildrenInt_var again;
  ASSERT_EQ(kit->GetChildren(again), S_OK);
  EXPECT_TRUE(again == children);
}

TEST_F(FileDescChildrenTest, FilesPointingToNothingValidAreNotOpened) {
  VORIDBItemInt_var lonely = FileItem("lonely.vorpart");
  VORIDBItemInt_var kit = FileItem("kit.vorproduct");
  // The timers are started before the first read, so both the count of 0 for lonely and the counts
  // of 1 for kit are taken while timing runs.
  ASSERT_EQ(VORPdiPerfoManager::Start(), 0);
  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  VORIDBChildrenInt_var children;
  ASSERT_EQ(VORPdiGetChildren_FileDesc(Descriptor(lonely), children), S_OK);
  ASSERT_TRUE(children);
  // A file without children succeeds with a list of size 0, which is a different answer from the
  // E_FAIL given for a null descriptor.
  EXPECT_EQ(children->Size(), 0);
  EXPECT_EQ(Calls("VORPdiGetChildren_FileDesc|FileDescLoad_Total"), 0u);

  // A file that points to something is opened and closed under per-file timers.
  VORIDBChildrenInt_var kitChildren;
  ASSERT_EQ(VORPdiGetChildren_FileDesc(Descriptor(kit), kitChildren), S_OK);
  EXPECT_EQ(Calls("VORPdiGetChildren_FileDesc|FileDescLoad_Total"), 1u);
  EXPECT_EQ(Calls("VORPdiGetChildren_FileDesc|kit.vorproduct|Load"), 1u);
  EXPECT_EQ(Calls("VORPdiGetChildren_FileDesc|FileDescUnload_Total"), 1u);
  EXPECT_EQ(Calls("VORPdiGetChildren_FileDesc|kit.vorproduct|Unload"), 1u);
  VORPdiPerfoManager::Stop();

  EXPECT_EQ(VORPdiGetChildren_FileDesc(nullptr, children), E_FAIL);
}

TEST_F(FileDescChildrenTest, AFileThatIsLoadedAlreadyIsReadAsItIsAndStaysLoaded) {
  // The item is made before kit is opened, so it is still a file-descriptor item when the document
  // is in the session.
  VORIDBItemInt_var kit = FileItem("kit.vorproduct");
  VORDocument* document = ws->Open("kit.vorproduct");
  ASSERT_TRUE(document);
  VORDocument* loaded = nullptr;
  VORDocument* context = nullptr;
  // The return value 0 means nothing was loaded by this call, so there is no unload to make and
  // the caller's pointer stays null.
  EXPECT_EQ(VORPdiLoadFileDescDocument(Descriptor(kit), loaded, context), 0);
  EXPECT_EQ(loaded, nullptr);

  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  VORIDBChildrenInt_var children;
  ASSERT_EQ(VORPdiGetChildren_FileDesc(Descriptor(kit), children), S_OK);
  // Only file and kind are compared. They match those read from the closed file: Sub is given as a
  // proxy even though kit stays loaded.
  std::vector<std::string> kinds;
  for (const Entry& e : Entries(children))
    kinds.push_back(e.child + " " + e.kind);
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"bolt.vorpart VOREDBItemInt_DocPart", "kit.vorproduct Proxy",
                                      "shape.vorpart VOREDBItemInt_FileDesc"}));
  VORDocument* still = nullptr;
  EXPECT_EQ(VORDocumentServices::GetDocumentInSession(kitPath, still), S_OK);
  EXPECT_EQ(still, document);
  EXPECT_EQ(document->LockCount(), 0);
}

TEST_F(FileDescChildrenTest, LoadingLocksTheDocumentAndItsContextUntilUnloaded) {
  VORIDBItemInt_var kit = FileItem("kit.vorproduct");
  // shape is opened beforehand so that it outlives the unload; its lock count can then be read
  // before and after.
  VORDocument* shape = ws->Open("shape.vorpart");
  ASSERT_TRUE(shape);

  VORDocument* document = nullptr;
  VORDocument* context = nullptr;
  // As the children routine does: the components stay where they are.
  VORBindParameters::ProhibitLoad();
  // The return value 1 obliges the caller to call the unload routine, which releases the locks and
  // ends the grouped open.
  ASSERT_EQ(VORPdiLoadFileDescDocument(Descriptor(kit), document, context), 1);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->StorageName(), kitPath);
  EXPECT_EQ(document->LockCount(), 1);
  EXPECT_EQ(context, shape) << "the document of the \"Default\" representation";
  EXPECT_EQ(shape->LockCount(), 1);
  // The grouped open remains in force between the load and the unload.
  EXPECT_EQ(VORIsOpenStarted(), S_OK);
  VORUnicodeString mode;
  ASSERT_EQ(VORPrdWorkModeServices::CurrentWorkMode(PrdGiveDocRootProduct(document), mode), S_OK);
  EXPECT_EQ(mode, "ProdMode");

  // The context is passed so that the routine can clear it; document is not to be used after this
  // call, since kit has left the session.
  EXPECT_EQ(VORPdiUnloadFileDescDocument(document, context), S_OK);
  EXPECT_EQ(context, nullptr);
  EXPECT_EQ(shape->LockCount(), 0);
  EXPECT_EQ(VORIsOpenStarted(), E_FAIL);
  // bolt is missing here too: with loading prohibited, opening kit did not bring it in.
  EXPECT_EQ(SessionFiles(), (std::set<std::string>{"shape.vorpart"}));
  // The prohibition is a static setting and would otherwise apply to whatever is loaded next.
  VORBindParameters::ResetDefault();

  // Nothing to load without a descriptor; a file whose open fails still
  // needs the unload, which only ends the grouped open.
  EXPECT_EQ(VORPdiLoadFileDescDocument(nullptr, document, context), 0);
  EXPECT_EQ(document, nullptr);
  // Overwriting the file makes its open fail, while the item from the start of the test still
  // points to the same path.
  ws->WriteText("kit.vorproduct", "{ not a document");
  // The result is 1 although document is null. Callers must go by the return value, not by the
  // pointer, to decide whether an unload is due.
  ASSERT_EQ(VORPdiLoadFileDescDocument(Descriptor(kit), document, context), 1);
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(VORPdiUnloadFileDescDocument(document, context), S_OK);
  EXPECT_EQ(VORIsOpenStarted(), E_FAIL);
}

TEST_F(FileDescChildrenTest, ProxiesStandForComponentsDownTheWholeTree) {
  // top places Outer, which places Inner, which places bolt.
  json inner = {{"name", "Inner"},
                {"uuid", VORWorkspace::NewUuid()},
                {"instances", json::array({VORWorkspace::Instance("Bolt.1", "bolt.vorpart", q)})}};
  // Outer holds a component and a part, so both kinds of child are seen on one level, with a
  // further level below Inner.
  json outer = {{"name", "Outer"},
                {"uuid", VORWorkspace::NewUuid()},
                {"instances", json::array({VORWorkspace::ComponentInstance("Inner.1", "Inner"),
                                           VORWorkspace::Instance("Bolt.2", "bolt.vorpart", p)})}};
  json extra;
  extra["product"]["components"] = json::array({inner, outer});
  ws->Product("top", {VORWorkspace::ComponentInstance("Outer.1", "Outer")}, extra);
  VORDocument* top = ws->Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORIDBItemInt_var outerItem(static_cast<VORIProduct*>(top->FindComponent("Outer")));
  ASSERT_TRUE(outerItem);

  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  VORIDBChildrenInt_var children;
  // Inner has no file of its own, so its proxy goes by top.vorproduct, the file that defines it.
  // Bolt.2 is placed with p, but neither its name nor its position is passed on.
  ASSERT_EQ(VORPdiGetChildren_Proxy(outerItem, children), S_OK);
  std::vector<Entry> expected = {{"top.vorproduct", "Proxy", "Product", "", 1, {}},
                                 {"bolt.vorpart", "VOREDBItemInt_DocPart", "Product", "", 1, {}}};
  EXPECT_EQ(Entries(children), expected);
  VORIDBItemInt_var innerProxy;
  // The proxy is fetched while top is loaded but is not asked for its children until top has gone.
  children->GetChild(1, innerProxy);

  // Once the document is gone the proxies still answer.
  ASSERT_EQ(VORPdiGetSession()->UnloadDocument(top), S_OK);
  // outerItem refers to a component inside the document just unloaded, so it is dropped and not
  // used again.
  outerItem = nullptr;
  VORIDBChildrenInt_var below;
  ASSERT_EQ(innerProxy->GetChildren(below), S_OK);
  std::vector<Entry> leaf = {{"bolt.vorpart", "VOREDBItemInt_DocPart", "Product", "", 1, {}}};
  EXPECT_EQ(Entries(below), leaf);

  // An empty item is refused with E_FAIL, as a null descriptor is by the file-descriptor routine.
  VORIDBItemInt_var none;
  EXPECT_EQ(VORPdiGetChildren_Proxy(none, children), E_FAIL);
}

} // namespace
