/*
 * Checks the walks that gather items from an item structure: collecting a whole tree, looking
 * below an item for a root in state 2, and collecting the items of one document. Each test builds
 * its structure in memory from TreeItem nodes joined by Link, hands the start to a library
 * function and compares the names gathered, in order, with the expected ones. The call counters of
 * the nodes tell which branches were walked, and their fail switches break a chosen query in
 * mid-walk. The fixture's map holds the nodes until tear-down.
 */
#include "VOREDBChildrenInt.h"
#include "VORIDBItemInPDM.h"
#include "VORPdiWholeTree.h"
#include "VORTestFixture.h"
#include "VORTestItem.h"

#include <map>
#include <string>
#include <vector>

namespace {

// An item whose children are a list the test builds, with a PDM state.
class TreeItem : public VORTestItem, public VORIDBItemInPDM {
public:
  TreeItem(std::string name, int state, int root, VORDocument* document)
      : name(std::move(name)), state(state), root(root), document(document) {
    // The list must exist before Link adds to it. GetChildren hands out this same list, so a link
    // added between two walks is seen by the second.
    VOREDBChildrenInt::Create(children);
  }
  VOR_QUERY_OWN(VORBaseUnknown, VORIDBItemInt, VORIDBItemInPDM)

  VORUnicodeString GetRealFullName() override { return name; }
  VORDocument* GetDocument() override { return document; }
  HRESULT GetChildren(VORIDBChildrenInt_var& out) override {
    // Counted ahead of the failure switch, so a query that fails counts too.
    ++childrenCalls;
    if (failChildren) return E_FAIL;
    out = children;
    return S_OK;
  }
  int IsRoot() override { return root; }
  // Answers success where the base answers E_NOTIMPL.
  HRESULT SetDesignCompareFlag(unsigned char, VORListValVORBaseUnknown_var&) override {
    return S_OK;
  }

  HRESULT GetPDMState(int& out) override {
    if (failState) return E_FAIL;
    out = state;
    return S_OK;
  }
  HRESULT GetPDMName(VORUnicodeString& out) override {
    out = name;
    return S_OK;
  }

  std::string name;
  int state;
  int root;
  VORDocument* document;
  bool failChildren = false;
  bool failState = false;
  int childrenCalls = 0;
  VORIDBChildrenInt_var children;
};

// Document pointers only serve as identities here.
VORDocument* const kDocA = reinterpret_cast<VORDocument*>(0x10);
// Two different non-null values are enough: they may be compared but never dereferenced.
VORDocument* const kDocB = reinterpret_cast<VORDocument*>(0x20);

class WholeTreeTest : public VORTest {
protected:
  void TearDown() override {
    // Children lists that point back up would keep the items alive.
    for (auto& [name, item] : items)
      item->children = nullptr;
    // The items go before the base tear-down unloads the library and the platform.
    items.clear();
    VORTest::TearDown();
  }

  // The map owns the item and the raw pointer answered is only borrowed, so names must be unique
  // within a test: a second item of the same name would take the first one's place in the map.
  TreeItem* Item(const std::string& name, int state = -1, int root = 1,
                 VORDocument* document = kDocA) {
    auto* item = new TreeItem(name, state, root, document);
    items[name] = VORVar<TreeItem>(item);
    return item;
  }
  static VORIDBItemInt_var Handle(TreeItem* item) { return VORIDBItemInt_var(item); }
  // Children keep the order of the Link calls, and the expected name lists rely on that order.
  // Both items must have been made before.
  static void Link(TreeItem* parent, TreeItem* child) {
    parent->children->AddChild(Handle(child), VORLinkTypeServices::GetProduct());
  }
  static std::vector<std::string> Names(const VORListValVORBaseUnknown_var& list) {
    std::vector<std::string> names;
    for (const auto& entry : list)
      names.push_back(VORIDBItemInt_var(entry)->GetRealFullName().str());
    return names;
  }

  std::map<std::string, VORVar<TreeItem>> items;
};

using NameList = std::vector<std::string>;

TEST_F(WholeTreeTest, EveryItemIsCollectedOnceInPreOrder) {
  TreeItem* top = Item("top");
  TreeItem* a = Item("a");
  TreeItem* b = Item("b");
  TreeItem* shared = Item("shared");
  Link(top, a);
  Link(top, b);
  Link(a, shared);
  Link(b, shared);
  Link(shared, top); // a cycle back to the start

  VORListValVORBaseUnknown_var result;
  EXPECT_EQ(VORPdiGetAllChildrenOfDBItem(Handle(top), result, -2), S_OK);
  // The walk goes down through a to the end before it turns to b, so shared comes before b. The
  // links from shared to top and from b to shared meet items already taken and add nothing.
  EXPECT_EQ(Names(result), (NameList{"top", "a", "shared", "b"}));
  EXPECT_EQ(shared->childrenCalls, 1);
}

TEST_F(WholeTreeTest, OnlyItemsInTheRequestedStateAreCollected) {
  TreeItem* top = Item("top", 0);
  TreeItem* part = Item("part", 3);
  TreeItem* sub = Item("sub", 0);
  TreeItem* deep = Item("deep", 3);
  Link(top, part);
  Link(top, sub);
  Link(sub, deep);
  Link(part, top); // part and its product reach each other

  VORListValVORBaseUnknown_var result;
  EXPECT_EQ(VORPdiGetAllChildrenOfDBItem(Handle(top), result, 3), S_OK);
  // top and sub are in state 0 and stay out of the result, yet the walk passes through sub to
  // reach deep. Since top never enters the result, the link from part back to it can only be
  // stopped by a record of visited items kept apart from the result.
  EXPECT_EQ(Names(result), (NameList{"part", "deep"}));

  // A state no item has: nothing collected, the whole structure still walked.
  VORListValVORBaseUnknown_var none;
  EXPECT_EQ(VORPdiGetAllChildrenOfDBItem(Handle(top), none, 7), S_OK);
  EXPECT_EQ(none.Size(), 0);
  // One call from each of the two walks.
  EXPECT_EQ(deep->childrenCalls, 2);
}

TEST_F(WholeTreeTest, ItemsAlreadyInTheResultAreNotWalkedAgain) {
  TreeItem* top = Item("top");
  TreeItem* a = Item("a");
  TreeItem* below = Item("below");
  Link(top, a);
  Link(a, below);

  VORListValVORBaseUnknown_var result;
  // An entry put in beforehand counts as visited: a is met below top but not walked, so below is
  // never reached, and top is appended behind a.
  result.Append(VORBaseUnknown_var(Handle(a)));
  EXPECT_EQ(VORPdiGetAllChildrenOfDBItem(Handle(top), result, -2), S_OK);
  EXPECT_EQ(Names(result), (NameList{"a", "top"}));
  EXPECT_EQ(below->childrenCalls, 0);
}

TEST_F(WholeTreeTest, FailuresStopTheWalkAndKeepWhatWasCollected) {
  TreeItem* top = Item("top");
  TreeItem* a = Item("a");
  TreeItem* bad = Item("bad");
  TreeItem* after = Item("after");
  Link(top, a);
  Link(top, bad);
  Link(top, after);

  bad->failState = true;
  VORListValVORBaseUnknown_var result;
  // Unlike -2, the state -1 makes the walk read states, so bad fails before it is collected or
  // asked for its children.
  EXPECT_EQ(VORPdiGetAllChildrenOfDBItem(Handle(top), result, -1), E_FAIL);
  EXPECT_EQ(Names(result), (NameList{"top", "a"}));
  EXPECT_EQ(bad->childrenCalls, 0);
  EXPECT_EQ(after->childrenCalls, 0);

  // A failing children query is passed on too; with state -2 no state is read.
  bad->failState = false;
  bad->failChildren = true;
  VORListValVORBaseUnknown_var all;
  EXPECT_EQ(VORPdiGetAllChildrenOfDBItem(Handle(top), all, -2), E_FAIL);
  // Here bad is in the list, because an item is collected before its children are queried; after,
  // the next in line, is not reached.
  EXPECT_EQ(Names(all), (NameList{"top", "a", "bad"}));

  VORListValVORBaseUnknown_var empty;
  EXPECT_EQ(VORPdiGetAllChildrenOfDBItem(VORIDBItemInt_var(), empty, -2), E_FAIL);
}

TEST_F(WholeTreeTest, ARootInStateTwoIsFoundAtAnyDepth) {
  TreeItem* top = Item("top", 0);
  TreeItem* mid = Item("mid", 0);
  TreeItem* component = Item("component", 2, /*root=*/0);
  TreeItem* deep = Item("deep", 2, /*root=*/1);
  Link(top, mid);
  Link(mid, component);
  Link(top, top);

  VORListValVORBaseUnknown_var visited;
  EXPECT_EQ(IsDBItemContainAnyRootCOChild(Handle(top), visited), 0);
  // component is in state 2 but is no root, so it does not count and the walk runs to its end. The
  // link from top to itself adds no second entry.
  EXPECT_EQ(Names(visited), (NameList{"top", "mid", "component"}));

  Link(component, deep); // two levels below the start
  VORListValVORBaseUnknown_var again;
  // deep is both a root and in state 2, so it alone turns the answer to 1.
  EXPECT_EQ(IsDBItemContainAnyRootCOChild(Handle(top), again), 1);

  // The start itself does not count, and a failing state query answers 0.
  VORListValVORBaseUnknown_var self;
  EXPECT_EQ(IsDBItemContainAnyRootCOChild(Handle(deep), self), 0);
  mid->failState = true;
  VORListValVORBaseUnknown_var failing;
  // deep still matches but lies below mid, so an answer of 0 can mean a failed query as well as no
  // match.
  EXPECT_EQ(IsDBItemContainAnyRootCOChild(Handle(top), failing), 0);
}

TEST_F(WholeTreeTest, DocumentItemsStayInsideTheirDocument) {
  TreeItem* doc = Item("doc", -1, 1, kDocA);
  TreeItem* component = Item("component", -1, 0, kDocA);
  TreeItem* other = Item("other", -1, 1, kDocB);
  TreeItem* inner = Item("inner", -1, 0, kDocA);
  Link(doc, component);
  Link(doc, other);
  Link(other, inner); // same document, but only reachable through another one
  Link(component, doc);

  VORListValVORBaseUnknown_var result;
  EXPECT_EQ(VORPdiCollectDocumentItems(kDocA, Handle(doc), result), S_OK);
  EXPECT_EQ(Names(result), (NameList{"doc", "component"}));
  EXPECT_EQ(other->childrenCalls, 0);

  // component sits below the start, so its failure has to be passed up through the walk of doc.
  component->failChildren = true;
  VORListValVORBaseUnknown_var failing;
  EXPECT_EQ(VORPdiCollectDocumentItems(kDocA, Handle(doc), failing), E_FAIL);
  EXPECT_EQ(VORPdiCollectDocumentItems(nullptr, Handle(doc), failing), E_FAIL);
  EXPECT_EQ(VORPdiCollectDocumentItems(kDocA, VORIDBItemInt_var(), failing), E_FAIL);
}

} // namespace
