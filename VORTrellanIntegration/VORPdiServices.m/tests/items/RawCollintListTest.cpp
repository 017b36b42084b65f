/*
 * Checks that a list storing raw integer lists by value is independent after appending, copying
 * and assigning. Positions count from 1, as the reads at 1 and 2 show.
 */
#include "VORListValVORRawCollint.h"

#include <gtest/gtest.h>

TEST(VORListValVORRawCollintTest, HoldsItsOwnCopies) {
  VORRawCollint a{1, 2}, b{3};
  VORListValVORRawCollint lists(4);
  lists.Append(a);
  lists.Append(b);
  a.Append(9); // the list kept its own copy
  ASSERT_EQ(lists.Size(), 2);
  EXPECT_EQ(lists[1], (VORRawCollint{1, 2}));
  EXPECT_EQ(lists[2], (VORRawCollint{3}));

  VORListValVORRawCollint copy(lists);
  EXPECT_TRUE(copy == lists);
  copy[1].Append(5); // deep copy: the original does not change
  EXPECT_EQ(lists[1], (VORRawCollint{1, 2}));
  EXPECT_FALSE(copy == lists);

  VORListValVORRawCollint assigned;
  assigned = lists;
  EXPECT_TRUE(assigned == lists);
  assigned = assigned; // self-assignment keeps the content
  EXPECT_TRUE(assigned == lists);
  assigned.RemoveAll();
  EXPECT_EQ(assigned.Size(), 0);
  EXPECT_FALSE(assigned == lists);
}

TEST(VORListValVORRawCollintTest, EqualityComparesPositionByPosition) {
  VORListValVORRawCollint x, y;
  // Both lists hold {1} and {2}, so they differ in order alone; a comparison by size or membership
  // would call them equal.
  x.Append({1});
  x.Append({2});
  y.Append({2});
  y.Append({1});
  EXPECT_FALSE(x == y);
}
