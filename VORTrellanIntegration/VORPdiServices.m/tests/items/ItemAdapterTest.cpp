// The adapter base: class-wide settings, the children cache protocol and
// design-compare marking, through a small item kind whose children the test
// decides.
#include "VOREDBChildrenInt.h"
#include "VOREDBItemIntAdapter.h"
#include "VORIDBItemInPDM.h"
#include "VORTestFixture.h"

#include <map>
#include <string>
#include <vector>

namespace {

using Adapter = VOREDBItemIntAdapter;

class ItemSettingsTest : public VORTest {};

TEST_F(ItemSettingsTest, ChildrenLoadScopesNestAndStartOneGenerationEach) {
  EXPECT_EQ(Adapter::GetChildrenLoadMode(), 0);
  long start = Adapter::GetChildrenLoadModeID();
  EXPECT_EQ(start, 1);

  Adapter::SetChildrenLoadMode(1);
  Adapter::SetChildrenLoadMode(1);
  Adapter::SetChildrenLoadMode(0);
  EXPECT_EQ(Adapter::GetChildrenLoadMode(), 1);
  EXPECT_EQ(Adapter::GetChildrenLoadModeID(), start + 1);
  Adapter::SetChildrenLoadMode(-3);
  EXPECT_EQ(Adapter::GetChildrenLoadMode(), 0);
  Adapter::SetChildrenLoadMode(0); // nothing left to close
  EXPECT_EQ(Adapter::GetChildrenLoadMode(), 0);

  Adapter::SetChildrenLoadMode(7);
  EXPECT_EQ(Adapter::GetChildrenLoadMode(), 1);
  EXPECT_EQ(Adapter::GetChildrenLoadModeID(), start + 2);

  Adapter::ResetChildrenLoadMode();
  EXPECT_EQ(Adapter::GetChildrenLoadMode(), 0);
  EXPECT_EQ(Adapter::GetChildrenLoadModeID(), 1);
}

TEST_F(ItemSettingsTest, ExposeModesKeepTheirValueAttributeLinksAnswerOneOrZero) {
  EXPECT_EQ(Adapter::GetExposeModeComponent(), 1);
  EXPECT_EQ(Adapter::GetExposeModeSheet(), 1);
  EXPECT_EQ(Adapter::GetSaveAttributeLinks(), 1);
  Adapter::SetExposeModeSheet(5);
  Adapter::SetExposeModeComponent(-2);
  Adapter::SetSaveAttributeLinks(5);
  EXPECT_EQ(Adapter::GetExposeModeSheet(), 5);
  EXPECT_EQ(Adapter::GetExposeModeComponent(), -2);
  EXPECT_EQ(Adapter::GetSaveAttributeLinks(), 1);
  Adapter::SetSaveAttributeLinks(0);
  EXPECT_EQ(Adapter::GetSaveAttributeLinks(), 0);
}

TEST_F(ItemSettingsTest, UnloadReturnsTheSettingsToTheirLoadValues) {
  Adapter::SetChildrenLoadMode(1);
  Adapter::SetExposeModeComponent(0);
  Adapter::SetExposeModeSheet(0);
  Adapter::SetSaveAttributeLinks(0);
  VORPdiServicesUnload();
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  EXPECT_EQ(Adapter::GetChildrenLoadMode(), 0);
  EXPECT_EQ(Adapter::GetChildrenLoadModeID(), 1);
  EXPECT_EQ(Adapter::GetExposeModeComponent(), 1);
  EXPECT_EQ(Adapter::GetExposeModeSheet(), 1);
  EXPECT_EQ(Adapter::GetSaveAttributeLinks(), 1);
}

// An item kind whose children are what the test says, computed through the
// adapter's cache protocol. It answers its PDM state itself.
class ScriptedItem : public VOREDBItemIntAdapter, public VORIDBItemInPDM {
public:
  explicit ScriptedItem(std::string name, int state = -1) : name(std::move(name)), state(state) {}
  VOR_QUERY_OWN(VOREDBItemIntAdapter, VORIDBItemInPDM)

  VORUnicodeString GetRealFullName() override { return name; }
  HRESULT GetChildren(VORIDBChildrenInt_var& children) override {
    return CachedChildren(children, [this](VORIDBChildrenInt_var& list) {
      ++computations;
      if (fail) return E_FAIL;
      if (FAILED(VOREDBChildrenInt::Create(list))) return E_FAIL;
      for (ScriptedItem* child : kids)
        list->AddChild(VORIDBItemInt_var(child), VORLinkTypeServices::GetProduct());
      return S_OK;
    });
  }
  HRESULT GetPDMState(int& out) override {
    out = state;
    return S_OK;
  }
  HRESULT GetPDMName(VORUnicodeString& out) override {
    out = name;
    return S_OK;
  }

  std::string name;
  int state;
  bool fail = false;
  int computations = 0;
  std::vector<ScriptedItem*> kids;
};

class ItemAdapterTest : public VORTest {
protected:
  void TearDown() override {
    // Caches that point back up would keep the items alive.
    for (auto& [name, item] : items)
      item->DropCachedReferences();
    items.clear();
    VORTest::TearDown();
  }
  ScriptedItem* Item(const std::string& name, int state = -1) {
    auto* item = new ScriptedItem(name, state);
    items[name] = VORVar<ScriptedItem>(item);
    return item;
  }
  static VORIDBItemInt_var Handle(ScriptedItem* item) { return VORIDBItemInt_var(item); }
  static VORIDBChildrenInt_var Children(ScriptedItem* item, HRESULT expected = S_OK) {
    VORIDBChildrenInt_var list;
    EXPECT_EQ(item->GetChildren(list), expected);
    return list;
  }
  std::map<std::string, VORVar<ScriptedItem>> items;
};

TEST_F(ItemAdapterTest, OutsideAScopeEveryCallComputesAgain) {
  ScriptedItem* top = Item("top");
  top->kids = {Item("a")};
  VORIDBChildrenInt_var first = Children(top);
  VORIDBChildrenInt_var second = Children(top);
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(first == second);
  EXPECT_EQ(top->computations, 2);
}

TEST_F(ItemAdapterTest, InsideAScopeTheListIsComputedOncePerGeneration) {
  ScriptedItem* top = Item("top");
  top->kids = {Item("a")};
  Adapter::SetChildrenLoadMode(1);
  VORIDBChildrenInt_var first = Children(top);
  Adapter::SetChildrenLoadMode(1); // a nested scope keeps the generation
  VORIDBChildrenInt_var second = Children(top);
  Adapter::SetChildrenLoadMode(0);
  EXPECT_TRUE(first == second);
  EXPECT_EQ(top->computations, 1);

  // What a caller does to the list it received, it does to the cache.
  first->RemoveAll();
  EXPECT_EQ(Children(top)->Size(), 0);

  // A new outermost scope starts afresh.
  Adapter::SetChildrenLoadMode(0);
  Adapter::SetChildrenLoadMode(1);
  VORIDBChildrenInt_var third = Children(top);
  EXPECT_FALSE(third == first);
  EXPECT_EQ(third->Size(), 1);
  EXPECT_EQ(top->computations, 2);

  // Once the scope is closed the cache is not used any more.
  Adapter::SetChildrenLoadMode(0);
  EXPECT_FALSE(Children(top) == third);
  EXPECT_EQ(top->computations, 3);
}

TEST_F(ItemAdapterTest, AScopeAfterAResetNeverServesAListOfAnEarlierScope) {
  // The generation number starts again from 1 after a reset, so the scope
  // after it has the number an earlier scope had.
  ScriptedItem* top = Item("top");
  top->kids = {Item("a")};
  Adapter::SetChildrenLoadMode(1);
  long generation = Adapter::GetChildrenLoadModeID();
  VORIDBChildrenInt_var first = Children(top);
  Adapter::SetChildrenLoadMode(0);
  Adapter::ResetChildrenLoadMode();
  top->kids.push_back(Item("b"));

  Adapter::SetChildrenLoadMode(1);
  ASSERT_EQ(Adapter::GetChildrenLoadModeID(), generation);
  VORIDBChildrenInt_var second = Children(top);
  Adapter::SetChildrenLoadMode(0);
  EXPECT_FALSE(second == first);
  EXPECT_EQ(second->Size(), 2);
  EXPECT_EQ(top->computations, 2);
}

// An item whose file type the test changes: the item type and class
// behaviour that the adapter derives from it are kept for one scope.
class RetypedItem : public VOREDBItemIntAdapter {
public:
  VORUnicodeString GetFileType() override { return fileType; }
  HRESULT GetChildren(VORIDBChildrenInt_var& children) override {
    return VOREDBChildrenInt::Create(children);
  }
  VORUnicodeString fileType = "VORPart";
};

TEST_F(ItemAdapterTest, DerivedAnswersAreKeptForOneScopeAndAskedAgainInTheNext) {
  VORVar<RetypedItem> item(new RetypedItem);
  // Outside a scope every question is asked afresh.
  EXPECT_EQ(item->GetItemType(), "VORPart");
  item->fileType = "VORProduct";
  EXPECT_EQ(item->GetItemType(), "VORProduct");
  VORUnicodeString product = item->GetClassBehavior();
  EXPECT_FALSE(product.IsEmpty());

  // After a reset both scopes have the same generation number.
  struct Step {
    const char* what;
    bool reset;
  } steps[] = {{"a new outermost scope", false}, {"a reset between the scopes", true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.reset) Adapter::ResetChildrenLoadMode();
    item->fileType = "VORProduct";
    Adapter::SetChildrenLoadMode(1);
    EXPECT_EQ(item->GetItemType(), "VORProduct");
    item->fileType = "VORPart";
    Adapter::SetChildrenLoadMode(1); // a nested scope is the same scope
    EXPECT_EQ(item->GetItemType(), "VORProduct");
    EXPECT_EQ(item->GetClassBehavior(), product);
    Adapter::SetChildrenLoadMode(0);
    Adapter::SetChildrenLoadMode(0);
    if (step.reset) Adapter::ResetChildrenLoadMode();
    Adapter::SetChildrenLoadMode(1);
    EXPECT_EQ(item->GetItemType(), "VORPart");
    EXPECT_NE(item->GetClassBehavior(), product);
    Adapter::SetChildrenLoadMode(0);
  }
}

// An item whose kept answers the test fills itself.
class AnsweringItem : public VOREDBItemIntAdapter {
public:
  using VOREDBItemIntAdapter::ScopeAnswer;
  HRESULT GetChildren(VORIDBChildrenInt_var& children) override {
    return VOREDBChildrenInt::Create(children);
  }
  VORUnicodeString Answer(ScopeAnswer which, const std::string& text) {
    return AnswerInScope(which, [&] {
      ++computations;
      return VORUnicodeString(text);
    });
  }
  int computations = 0;
};

TEST_F(ItemAdapterTest, KeptAnswersOfEveryLengthComeBackAsTheyWereGiven) {
  using Which = AnsweringItem::ScopeAnswer;
  const Which order[] = {Which::FileType, Which::ItemType, Which::ClassBehavior, Which::UUID};
  // The four answers of one scope, of lengths that fill the item's room for
  // them in every way: short ones, one that takes it whole, one just too
  // long, one beyond any length a byte can count, some after others.
  struct Case {
    const char* what;
    std::size_t lengths[4];
  } cases[] = {{"empty and short", {0, 7, 4, 36}},
               {"the room taken whole", {64, 0, 1, 1}},
               {"one too long", {65, 3, 3, 3}},
               {"long after short", {20, 20, 20, 36}},
               {"longer than a byte counts", {300, 5, 256, 36}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VORVar<AnsweringItem> item(new AnsweringItem);
    std::string texts[4];
    for (int k = 0; k < 4; ++k)
      for (std::size_t i = 0; i < c.lengths[k]; ++i)
        texts[k] += static_cast<char>('a' + (k * 7 + i) % 26);
    Adapter::SetChildrenLoadMode(1);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(item->Answer(order[k], texts[k]).str(), texts[k]);
    // Kept: asked again, the first answers come back without a computation.
    for (int round = 0; round < 2; ++round)
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(item->Answer(order[k], "changed").str(), texts[k]);
    EXPECT_EQ(item->computations, 4);
    Adapter::SetChildrenLoadMode(0);
    // The next scope asks again.
    Adapter::SetChildrenLoadMode(1);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(item->Answer(order[k], "next").str(), "next");
    Adapter::SetChildrenLoadMode(0);
    EXPECT_EQ(item->computations, 8);
  }
}

TEST_F(ItemAdapterTest, AnItemIsNeverItsOwnChild) {
  ScriptedItem* top = Item("top");
  ScriptedItem* a = Item("a");
  top->kids = {top, a, top};
  VORIDBChildrenInt_var list = Children(top);
  ASSERT_EQ(list->Size(), 1);
  VORIDBItemInt_var child;
  list->GetChild(1, child);
  EXPECT_TRUE(child == Handle(a));
}

TEST_F(ItemAdapterTest, AFailedComputationIsNotCached) {
  ScriptedItem* top = Item("top");
  top->fail = true;
  Adapter::SetChildrenLoadMode(1);
  EXPECT_FALSE(Children(top, E_FAIL));
  top->fail = false;
  EXPECT_TRUE(Children(top));
  EXPECT_EQ(top->computations, 2);
}

TEST_F(ItemAdapterTest, DroppingCachedReferencesForgetsTheList) {
  ScriptedItem* top = Item("top");
  top->kids = {Item("a")};
  Adapter::SetChildrenLoadMode(1);
  VORIDBChildrenInt_var first = Children(top);
  top->DropCachedReferences();
  EXPECT_FALSE(Children(top) == first);
}

TEST_F(ItemAdapterTest, DesignCompareMarksEachItemOnceAndStopsAtOtherStates) {
  ScriptedItem* top = Item("top");
  ScriptedItem* a = Item("a");
  ScriptedItem* frozen = Item("frozen", 2);
  ScriptedItem* below = Item("below");
  top->kids = {a, frozen};
  a->kids = {top, a}; // a cycle back to the start
  frozen->kids = {below};

  VORListValVORBaseUnknown_var visited;
  EXPECT_EQ(top->SetDesignCompareFlag(3, visited), S_OK);
  EXPECT_EQ(top->GetDesignCompareFlag(), 3);
  EXPECT_EQ(a->GetDesignCompareFlag(), 3);
  EXPECT_EQ(frozen->GetDesignCompareFlag(), 0);
  EXPECT_EQ(below->GetDesignCompareFlag(), 0); // hidden below an item of another state
  EXPECT_EQ(visited.Size(), 3);
  EXPECT_EQ(top->computations, 1);
  EXPECT_EQ(a->computations, 1);
  EXPECT_EQ(frozen->computations, 0);

  // Items already visited are left as they are.
  EXPECT_EQ(top->SetDesignCompareFlag(5, visited), S_OK);
  EXPECT_EQ(top->GetDesignCompareFlag(), 3);
}

TEST_F(ItemAdapterTest, DesignCompareFailsOnlyWhenAMarkedItemHasNoChildren) {
  ScriptedItem* top = Item("top");
  ScriptedItem* broken = Item("broken");
  ScriptedItem* after = Item("after");
  top->kids = {broken, after};
  broken->fail = true;
  VORListValVORBaseUnknown_var visited;
  // The child's failure does not stop the walk.
  EXPECT_EQ(top->SetDesignCompareFlag(1, visited), S_OK);
  EXPECT_EQ(broken->GetDesignCompareFlag(), 1);
  EXPECT_EQ(after->GetDesignCompareFlag(), 1);

  VORListValVORBaseUnknown_var again;
  EXPECT_EQ(broken->SetDesignCompareFlag(2, again), E_FAIL);
}

} // namespace
