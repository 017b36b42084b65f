/*
 * Checks the ordered list of children that VOREDBChildrenInt creates, and the search for a child
 * by item and link type on top of it. An entry joins an item to a link type and may carry an
 * instance name, a position and a quantity; positions in the list count from 1, and 0 means not
 * found. The fixture makes a fresh list and four distinct items for each test, and the tests add,
 * remove and append entries and then compare order, data and ownership. Lists and items are held
 * through counted handles, which the fixture releases before the base class tears down.
 */
#include "VOREDBChildrenInt.h"
#include "VORPdiFindChildWithLink.h"
#include "VORTestFixture.h"
#include "VORTestItem.h"

#include <array>
#include <vector>

namespace {

// The smallest item there is: the list only cares about identity.
class PlainItem : public VORTestItem {
public:
  int IsRoot() override { return 1; }
};

// The first nine numbers are the identity matrix and the last three the shift, so positions made
// with different x compare as different.
VORMathTransformation Translation(double x) {
  return VORMathTransformation({1, 0, 0, 0, 1, 0, 0, 0, 1, x, 0, 0});
}

class ChildrenListTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    ASSERT_EQ(VOREDBChildrenInt::Create(list), S_OK);
    // Taken by reference so that each slot gets an item of its own; the tests tell entries apart
    // by identity.
    for (auto& item : items)
      item = VORIDBItemInt_var(new PlainItem);
  }
  // Drops the list first and the items after it, all before the base TearDown, so no handle
  // outlives what the base class takes down.
  void TearDown() override {
    list = nullptr;
    for (auto& item : items)
      item = nullptr;
    VORTest::TearDown();
  }

  // The children of the list, in order.
  std::vector<const VORBaseUnknown*> Children(const VORIDBChildrenInt_var& l) const {
    std::vector<const VORBaseUnknown*> out;
    for (int i = 1; i <= l->Size(); ++i) {
      VORIDBItemInt_var child;
      l->GetChild(i, child);
      // Keeps bare identities without holding the items, which is enough for comparison while the
      // list or the fixture still holds them.
      out.push_back(child.Identity());
    }
    return out;
  }

  const VORLinkType* product = VORLinkTypeServices::GetProduct();
  const VORLinkType* reference = VORLinkTypeServices::GetReference();
  VORIDBChildrenInt_var list;
  std::array<VORIDBItemInt_var, 4> items;
};

TEST_F(ChildrenListTest, EntriesKeepTheirOrderAndInstanceData) {
  EXPECT_EQ(list->AddChild(items[0], product, "Bracket.1", Translation(10), 3), S_OK);
  EXPECT_EQ(list->AddChild(items[1], reference), S_OK);
  ASSERT_EQ(list->Size(), 2);

  VORIDBItemInt_var child;
  EXPECT_EQ(list->GetChild(1, child), S_OK);
  EXPECT_TRUE(child == items[0]);
  EXPECT_EQ(list->GetLinkType(1), product);
  EXPECT_EQ(list->GetInstanceName(1), "Bracket.1");
  ASSERT_NE(list->GetPosition(1), nullptr);
  EXPECT_EQ(*list->GetPosition(1), Translation(10));
  EXPECT_EQ(list->GetQuantity(1), 3);

  // Without instance data: no name, no position, quantity 1.
  EXPECT_EQ(list->GetLinkType(2), reference);
  EXPECT_EQ(list->GetInstanceName(2), "");
  EXPECT_EQ(list->GetPosition(2), nullptr);
  EXPECT_EQ(list->GetQuantity(2), 1);
  // Locate gives the position counted from 1. An item that is not in the list and a null item both
  // give 0, so 0 can be tested as not found.
  EXPECT_EQ(list->Locate(items[1]), 2);
  EXPECT_EQ(list->Locate(items[2]), 0);
  EXPECT_EQ(list->Locate(VORIDBItemInt_var()), 0);
}

// Both forms of AddChild refuse a null item or a null link type, and the final size shows that no
// half-filled entry was left behind.
TEST_F(ChildrenListTest, NullArgumentsAddNothing) {
  EXPECT_EQ(list->AddChild(items[0], nullptr), E_FAIL);
  EXPECT_EQ(list->AddChild(items[0], nullptr, "I.1", Translation(1), 2), E_FAIL);
  EXPECT_EQ(list->AddChild(VORIDBItemInt_var(), product), E_FAIL);
  EXPECT_EQ(list->AddChild(VORIDBItemInt_var(), product, "I.1", Translation(1), 2), E_FAIL);
  EXPECT_EQ(list->AppendChildren(VORIDBChildrenInt_var()), E_FAIL);
  EXPECT_EQ(list->Size(), 0);
}

TEST_F(ChildrenListTest, OutOfRangeIndicesAnswerEmptyValues) {
  list->AddChild(items[0], product, "I.1", Translation(1), 2);
  // With one entry only index 1 is valid, so these are the neighbours on both sides and a negative
  // value.
  for (int index : {0, -1, 2}) {
    SCOPED_TRACE(index);
    // Starts with a real item to show that a failed GetChild clears the output instead of leaving
    // the old child in it.
    VORIDBItemInt_var child = items[1];
    EXPECT_EQ(list->GetChild(index, child), E_FAIL);
    EXPECT_FALSE(child);
    EXPECT_EQ(list->GetLinkType(index), nullptr);
    EXPECT_EQ(list->GetInstanceName(index), "");
    EXPECT_EQ(list->GetPosition(index), nullptr);
    // 0 marks an index outside the list; an existing entry without instance data answers 1.
    EXPECT_EQ(list->GetQuantity(index), 0);
    EXPECT_EQ(list->RemovePosition(index), E_FAIL);
  }
  EXPECT_EQ(list->Size(), 1);
}

// The item sits at positions 1, 3 and 5 of five. After the removal B.1 and C.1 remain, and C.1 has
// moved from 4 to 2 together with its name and position.
TEST_F(ChildrenListTest, RemoveTakesEveryEntryOfTheItem) {
  list->AddChild(items[0], product, "A.1", Translation(1), 1);
  list->AddChild(items[1], product, "B.1", Translation(2), 1);
  list->AddChild(items[0], reference);
  list->AddChild(items[2], product, "C.1", Translation(3), 1);
  list->AddChild(items[0], product, "A.2", Translation(4), 1);

  EXPECT_EQ(list->Remove(items[0]), S_OK);
  EXPECT_EQ(Children(list),
            (std::vector<const VORBaseUnknown*>{items[1].Identity(), items[2].Identity()}));
  EXPECT_EQ(list->GetInstanceName(2), "C.1");
  EXPECT_EQ(*list->GetPosition(2), Translation(3));

  // Absent and null items are not errors.
  EXPECT_EQ(list->Remove(items[3]), S_OK);
  EXPECT_EQ(list->Remove(VORIDBItemInt_var()), S_OK);
  EXPECT_EQ(list->Size(), 2);

  // Despite its name this takes out the whole entry at that index, not just its position matrix.
  EXPECT_EQ(list->RemovePosition(1), S_OK);
  EXPECT_EQ(Children(list), (std::vector<const VORBaseUnknown*>{items[2].Identity()}));
}

TEST_F(ChildrenListTest, AppendCopiesPositionsAndDropsDataOfEntriesWithout) {
  VORIDBChildrenInt_var other;
  ASSERT_EQ(VOREDBChildrenInt::Create(other), S_OK);
  other->AddChild(items[0], product, "A.1", Translation(5), 4);
  other->AddChild(items[1], reference);

  // One entry is already there, so the appended ones land at 2 and 3 and the data of other's entry
  // 1 is found at 2.
  list->AddChild(items[2], reference);
  EXPECT_EQ(list->AppendChildren(other), S_OK);
  ASSERT_EQ(list->Size(), 3);
  EXPECT_EQ(list->GetInstanceName(2), "A.1");
  EXPECT_EQ(list->GetQuantity(2), 4);
  EXPECT_NE(list->GetPosition(2), other->GetPosition(1));

  // Each list owns its own copy of the position.
  other->RemovePosition(1);
  ASSERT_NE(list->GetPosition(2), nullptr);
  EXPECT_EQ(*list->GetPosition(2), Translation(5));

  // Appending a list to itself copies the entries it had.
  EXPECT_EQ(list->AppendChildren(list), S_OK);
  EXPECT_EQ(list->Size(), 6);
  EXPECT_EQ(list->GetInstanceName(5), "A.1");
}

TEST_F(ChildrenListTest, RemoveAllEmptiesTheListAndClearsTheFlag) {
  list->AddChild(items[0], product, "A.1", Translation(1), 1);
  list->SetFlag(7);
  EXPECT_EQ(list->GetFlag(), 7);
  EXPECT_EQ(list->RemoveAll(), S_OK);
  EXPECT_EQ(list->Size(), 0);
  EXPECT_EQ(list->GetFlag(), 0);
  EXPECT_EQ(list->Locate(items[0]), 0);
}

TEST_F(ChildrenListTest, TheListHoldsItsChildrenAlive) {
  int destroyed = 0;
  // Counts its destruction in a variable outside the item, which can still be read once the item
  // is gone.
  struct CountedItem : PlainItem {
    explicit CountedItem(int* d) : destroyed(d) {}
    ~CountedItem() override { ++*destroyed; }
    int* destroyed;
  };
  {
    VORIDBItemInt_var child(new CountedItem(&destroyed));
    // The same item is listed twice, so the list holds it through two entries. Taking out one must
    // not destroy it; releasing the list must destroy it exactly once.
    list->AddChild(child, product);
    list->AddChild(child, reference);
  }
  EXPECT_EQ(destroyed, 0);
  list->RemovePosition(1);
  EXPECT_EQ(destroyed, 0);
  list = nullptr;
  EXPECT_EQ(destroyed, 1);
}

// The first item is at 1 as a reference and at 3 as a product, so a search that stopped at the
// item alone would give 1 for both. Null arguments, the list included, give 0.
TEST_F(ChildrenListTest, FindItemMatchesItemAndLinkTypeTogether) {
  list->AddChild(items[0], reference);
  list->AddChild(items[1], product);
  list->AddChild(items[0], product);

  EXPECT_EQ(VORPdiFindChildWithLink::FindItem(list, items[0], product), 3);
  EXPECT_EQ(VORPdiFindChildWithLink::FindItem(list, items[0], reference), 1);
  EXPECT_EQ(VORPdiFindChildWithLink::FindItem(list, items[1], reference), 0);
  EXPECT_EQ(VORPdiFindChildWithLink::FindItem(list, items[2], product), 0);
  EXPECT_EQ(VORPdiFindChildWithLink::FindItem(list, items[0], nullptr), 0);
  EXPECT_EQ(VORPdiFindChildWithLink::FindItem(list, VORIDBItemInt_var(), product), 0);
  EXPECT_EQ(VORPdiFindChildWithLink::FindItem(VORIDBChildrenInt_var(), items[0], product), 0);
}

// Long lists are searched through an index; it must answer what a scan would,
// also after entries were removed or appended.
TEST_F(ChildrenListTest, LookupsInLongListsFollowRemovalsAndAppends) {
  std::vector<VORIDBItemInt_var> many;
  for (int i = 0; i < 100; ++i) {
    many.emplace_back(new PlainItem);
    // Even numbers are references and odd ones products. Item i lands at position i + 1, so
    // many[40] is found at 41.
    list->AddChild(many.back(), i % 2 ? product : reference);
  }
  EXPECT_EQ(list->Locate(many[40]), 41);
  EXPECT_EQ(VORPdiFindChildWithLink::FindItem(list, many[41], product), 42);
  EXPECT_EQ(VORPdiFindChildWithLink::FindItem(list, many[41], reference), 0);

  // Takes out many[0] and many[10], both before the items looked up next, so those move down by
  // two: many[40] from 41 to 39 and many[41] from 42 to 40.
  list->RemovePosition(1);
  list->Remove(many[10]);
  EXPECT_EQ(list->Locate(many[40]), 39);
  EXPECT_EQ(list->Locate(many[10]), 0);
  EXPECT_EQ(VORPdiFindChildWithLink::FindItem(list, many[41], product), 40);

  // 98 entries are left, so the additions get 99 and 100. many[41] is then listed twice, as a
  // product at 40 and as a reference at 100, and a lookup must keep the two apart.
  list->AddChild(many[10], product);
  list->AddChild(many[41], reference);
  EXPECT_EQ(list->Locate(many[10]), 99);
  EXPECT_EQ(VORPdiFindChildWithLink::FindItem(list, many[41], reference), 100);
  EXPECT_EQ(VORPdiFindChildWithLink::FindItem(list, many[41], product), 40);
}

} // namespace
