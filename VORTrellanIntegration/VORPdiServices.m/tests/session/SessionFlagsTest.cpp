/*
 * Checks the small shared services: session-wide flags and lists, the read-only attribute of
 * files, path comparison and lists of integer couples. The flags and lists are static state, so a
 * value set in one place is seen everywhere until it is reset, emptied, or dropped by an unload
 * and a new load. The other services keep nothing between the calls made here: each gets its input
 * as arguments and answers with a code, a comparison result or a position. Positions count from 1,
 * and 0 means not found.
 */
#include "VORPdiCoupleListServices.h"
#include "VORPdiFileAttributesServices.h"
#include "VORPdiFullPathServices.h"
#include "VORPdiOperationAndOptionsManager.h"
#include "VORPdiPathCompareService.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"

#include <filesystem>

namespace {

using Flags = VORPdiOperationAndOptionsManager;
using SessionFlagsTest = VORTest;

// The keep flags reduce a non-zero value to 1 (5 and -3 both read back as 1), while the map flag
// hands back the 5 it was given.
TEST_F(SessionFlagsTest, KeepFlagsStoreOneAndTheMapFlagItsValue) {
  // Starts at -1, which no getter returns here, so the 1 read below must have been written by the
  // call.
  int out = -1;
  EXPECT_EQ(Flags::GetKeepCO(), 0);
  Flags::SetKeepCO(5);
  EXPECT_EQ(Flags::GetKeepCO(), 1);
  EXPECT_EQ(Flags::GetKeepCO(out), S_OK);
  EXPECT_EQ(out, 1);
  Flags::SetKeepCO(0);
  EXPECT_EQ(Flags::GetKeepCO(), 0);

  Flags::SetKeepLocCopy(-3);
  EXPECT_EQ(Flags::GetKeepLocCopy(out), S_OK);
  EXPECT_EQ(out, 1);

  Flags::SetMapTodoAfterCORelease(5);
  EXPECT_EQ(Flags::GetMapTodoAfterCORelease(), 5);

  Flags::SetUndoCheckOutIsPending();
  EXPECT_EQ(Flags::AmIInUndoCheckOutOperation(), 1);
  Flags::ResetUndoCheckOutValue();
  EXPECT_EQ(Flags::AmIInUndoCheckOutOperation(), 0);
}

TEST_F(SessionFlagsTest, UnloadReturnsFlagsAndListsToTheirLoadValues) {
  // Everything is first moved off its load value, so the zeros at the end can come only from the
  // unload and load.
  Flags::SetKeepCO(1);
  Flags::SetKeepLocCopy(1);
  Flags::SetMapTodoAfterCORelease(9);
  Flags::SetUndoCheckOutIsPending();
  Flags::_launchedFromBRASK = 1;
  Flags::filesCheckedIn.Append("a.vorpart");
  Flags::listKeepCO.Append(1);

  VORPdiServicesUnload();
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  EXPECT_EQ(Flags::GetKeepCO(), 0);
  EXPECT_EQ(Flags::GetKeepLocCopy(), 0);
  EXPECT_EQ(Flags::GetMapTodoAfterCORelease(), 0);
  EXPECT_EQ(Flags::AmIInUndoCheckOutOperation(), 0);
  EXPECT_EQ(Flags::_launchedFromBRASK, 0);
  EXPECT_EQ(Flags::filesCheckedIn.Size(), 0);
  EXPECT_EQ(Flags::listKeepCO.Size(), 0);
}

TEST_F(SessionFlagsTest, EmptyListsEmptiesAllFour) {
  Flags::filesToUpdateMapping.Append("a");
  Flags::filesCheckedIn.Append("b");
  Flags::listKeepCO.Append(1);
  // The stored value is 0, yet it still counts as one entry of the list.
  Flags::listKeepLocFile.Append(0);
  Flags::EmptyLists();
  // Sizes cannot be negative, so a sum of 0 means that each of the four lists is empty.
  EXPECT_EQ(Flags::filesToUpdateMapping.Size() + Flags::filesCheckedIn.Size() +
                Flags::listKeepCO.Size() + Flags::listKeepLocFile.Size(),
            0);
}

using FileAttributesTest = VORTest;

TEST_F(FileAttributesTest, ReadOnlyAttributeIsSetClearedAndRead) {
  VORUnicodeString path = WriteFile("a.vorpart", "{}").string();
  EXPECT_EQ(VORPdiFileAttributesServices::IsReadOnly(path), 0);
  // Clearing an attribute that is not set succeeds, as does setting it twice below; callers need
  // not ask first.
  EXPECT_EQ(VORPdiFileAttributesServices::UnSetReadOnly(path), S_OK);
  EXPECT_EQ(VORPdiFileAttributesServices::SetReadOnly(path), S_OK);
  EXPECT_EQ(VORPdiFileAttributesServices::IsReadOnly(path), 1);
  EXPECT_EQ(VORPdiFileAttributesServices::SetReadOnly(path), S_OK);
  EXPECT_EQ(VORPdiFileAttributesServices::IsReadOnly(path), 1);
  EXPECT_EQ(VORPdiFileAttributesServices::UnSetReadOnly(path), S_OK);
  EXPECT_EQ(VORPdiFileAttributesServices::IsReadOnly(path), 0);
}

TEST_F(FileAttributesTest, AMissingFileIsAFailureForAllThree) {
  VORUnicodeString path = (Workspace() / "missing.vorpart").string();
  // E_FAIL is not zero, so a caller must compare the answer with 1: a plain truth test would take
  // a missing file for a read-only one.
  EXPECT_EQ(VORPdiFileAttributesServices::IsReadOnly(path), E_FAIL);
  EXPECT_EQ(VORPdiFileAttributesServices::SetReadOnly(path), E_FAIL);
  EXPECT_EQ(VORPdiFileAttributesServices::UnSetReadOnly(path), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(path.str()));
}

using PathCompareTest = VORTest;

TEST_F(PathCompareTest, PathsMatchExactlyOrUpToCase) {
  EXPECT_EQ(VORPdiPathCompareService::VORPdiComparePath("/w/A.vorpart", "/w/A.vorpart"), 1);
  EXPECT_EQ(VORPdiPathCompareService::VORPdiComparePath("/w/A.vorpart", "/W/a.VORPART"), 1);
  EXPECT_EQ(VORPdiPathCompareService::VORPdiComparePath("/w/A.vorpart", "/w/A.vorpar"), 0);
  EXPECT_EQ(VORPdiPathCompareService::VORPdiComparePath("", ""), 1);
}

TEST_F(PathCompareTest, LocatePrefersAnExactEntry) {
  VORListValVORUnicodeString paths{"/w/b.vorpart", "/w/A.vorpart", "/w/a.vorpart"};
  // The exact entry wins over an earlier one that matches up to case.
  EXPECT_EQ(VORPdiPathCompareService::VORPdiLocatePathInCollection(paths, "/w/a.vorpart"), 3);
  // This lookup has no preference for the exact entry: it stops at position 2, the first match up
  // to case, where the other one answers 3.
  EXPECT_EQ(VORPdiFullPathServices::LocateInCollection(paths, "/w/a.vorpart"), 2);
  // No exact entry: the first that matches.
  EXPECT_EQ(VORPdiPathCompareService::VORPdiLocatePathInCollection(paths, "/W/A.VORPART"), 2);
  EXPECT_EQ(VORPdiPathCompareService::VORPdiLocatePathInCollection(paths, "/w/c.vorpart"), 0);
  EXPECT_EQ(VORPdiFullPathServices::LocateInCollection(paths, "/w/c.vorpart"), 0);
}

// Couple i is made of the i-th values of both lists. The answer is 0 for equal sets, 1 or 2 when
// one side holds all of the other's couples and more, and -1 when neither holds the other or a
// side's two lists differ in size.
TEST(CoupleListTest, CouplesCompareAsSets) {
  struct Case {
    VORRawCollint a1, a2, b1, b2;
    int expected;
  };
  const Case cases[] = {
      {{1, 1}, {2, 2}, {1}, {2}, 0},       // how often a couple occurs does not count
      {{}, {}, {}, {}, 0},                 // both empty
      {{1}, {2}, {}, {}, 2},               // a has more
      {{1}, {2}, {1, 3}, {2, 4}, 1},       // b has more
      {{1}, {2}, {1}, {3}, -1},            // (1,2) against (1,3)
      {{1, 2}, {2}, {1}, {2}, -1},         // a's lists differ in size
      {{1}, {2}, {1}, {2, 3}, -1},         // b's lists differ in size
      {{1, 3}, {2, 4}, {3, 1}, {4, 2}, 0}, // order does not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "expected " << c.expected);
    EXPECT_EQ(VORPdiCompareTwoCouplesOfListModuloQuantity(c.a1, c.a2, c.b1, c.b2), c.expected);
  }
}

TEST(CoupleListTest, FindValuesStartsAtTheGivenPosition) {
  // Read downwards, the couples are (1,5), (1,6), (2,6), (1,6).
  VORRawCollint l1{1, 1, 2, 1};
  VORRawCollint l2{5, 6, 6, 6};
  EXPECT_EQ(VORPdiFindValuesInListCouple_Int(1, 6, l1, l2, 0), 2);
  // A start below 1 searches from the first couple, so 0 and -4 both find position 2.
  EXPECT_EQ(VORPdiFindValuesInListCouple_Int(1, 6, l1, l2, -4), 2);
  // Starting at 3 passes over the hit at 2 and the couple (2,6), and finds position 4.
  EXPECT_EQ(VORPdiFindValuesInListCouple_Int(1, 6, l1, l2, 3), 4);
  EXPECT_EQ(VORPdiFindValuesInListCouple_Int(1, 6, l1, l2, 5), 0);
  // Both values occur, but never at the same position.
  EXPECT_EQ(VORPdiFindValuesInListCouple_Int(2, 5, l1, l2, 1), 0);
  // The lists differ in size, which gives 0 even though (1,5) stands at position 1.
  EXPECT_EQ(VORPdiFindValuesInListCouple_Int(1, 5, l1, VORRawCollint{5}, 1), 0);
}

} // namespace
