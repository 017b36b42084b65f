/*
 * Exercises the item manager's static lookup calls, which keep file descriptor items and
 * unreachable items in two tables, and its lookup of document descriptors. The tests watch results
 * through return codes, handle equality and table size or dimension, so a reused item can be told
 * from a rebuilt one. The tables belong to the loaded library and not to a fixture object, so the
 * exact counts rely on a test starting with them empty. Creation flag 1 lets a lookup add an item,
 * while 0 asks for what is already there.
 */
#include "VOREDBChildrenInt.h"
#include "VOREDBItemIntAdapter.h"
#include "VORPdiItemManager.h"
#include "VORPdmVault.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <filesystem>

namespace {

using Manager = VORPdiItemManager;

class ItemManagerTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    // Built after the base SetUp, because it needs the directory that Workspace() returns;
    // TearDown releases it in the reverse order.
    ws = std::make_unique<VORWorkspace>(Workspace());
  }
  void TearDown() override {
    ws.reset();
    VORTest::TearDown();
  }
  // Starts from a null handle, so it cannot show whether a lookup clears or keeps a handle that
  // was filled. Tests of that rule call the manager directly. A wrong return code is recorded with
  // the path, but the handle is still returned.
  VORIDBItemInt_var FileDescriptor(const std::string& path, unsigned char create = 1,
                                   HRESULT expected = S_OK) {
    VORIDBItemInt_var item;
    EXPECT_EQ(Manager::GetFileDescriptor(path, item, create), expected) << path;
    return item;
  }
  std::unique_ptr<VORWorkspace> ws;
};

TEST_F(ItemManagerTest, OneFileGivesOneFileDescriptorItem) {
  std::string path = ws->Part("bracket");
  VORIDBItemInt_var first = FileDescriptor(path);
  ASSERT_TRUE(first);
  EXPECT_STREQ(first->IsA(), "VOREDBItemInt_FileDesc");
  EXPECT_EQ(first->GetRealFullName(), path.c_str());
  // Any spelling of the path reaches the same entry.
  VORIDBItemInt_var second = FileDescriptor(ws->Path("sub/../bracket.vorpart"));
  EXPECT_TRUE(first == second);
  // Without creation, the existing entry is answered too.
  EXPECT_TRUE(FileDescriptor(path, 0) == first);
  // Four lookups, with two spellings and both creation flags, still count as one entry.
  EXPECT_EQ(Manager::FileDescriptorTableSize(), 1);
}

TEST_F(ItemManagerTest, WithoutCreationAMissingEntryLeavesTheHandleAlone) {
  std::string path = ws->Part("bracket");
  // The handle is filled with an unrelated item first, so a handle left untouched can be told from
  // one that was cleared.
  VORIDBItemInt_var unreachable;
  Manager::GetUnreachable(ws->Path("gone.vorpart"), unreachable, 1);
  VORIDBItemInt_var item = unreachable;
  // A missing entry still answers S_OK here, so a caller cannot learn from the return code whether
  // an item was found.
  EXPECT_EQ(Manager::GetFileDescriptor(path, item, 0), S_OK);
  EXPECT_TRUE(item == unreachable);
  EXPECT_EQ(Manager::FileDescriptorTableSize(), 0);
}

TEST_F(ItemManagerTest, FilesOfTheSameNameShareOneEntryByDefault) {
  std::string a = ws->Part("a/bracket"), b = ws->Part("b/bracket");
  VORIDBItemInt_var first = FileDescriptor(a);
  VORIDBItemInt_var second = FileDescriptor(b);
  // Both files are named bracket.vorpart and so compete for one entry. The path still decides
  // whether the entry's item may be answered: the lookup of b must not return the item of a.
  EXPECT_FALSE(first == second);
  EXPECT_EQ(second->GetRealFullName(), b.c_str());
  EXPECT_EQ(Manager::FileDescriptorTableSize(), 1);
  // The first file's entry was replaced: it gets yet another item.
  VORIDBItemInt_var third = FileDescriptor(a);
  // The first item is still held by its handle, so its memory cannot be reused and the inequality
  // proves that a new item was built.
  EXPECT_FALSE(third == first);
  EXPECT_EQ(third->GetRealFullName(), a.c_str());
}

TEST_F(ItemManagerTest, WithTheRollBackSwitchEachPathHasItsEntry) {
  // The variable has to be set before the library is loaded again, otherwise the new table would
  // still be keyed by file name alone.
  VORSetEnv("LUM_CLEARHASHTABLES_002", "1");
  VORPdiServicesUnload(); // switches are read once per load
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  std::string a = ws->Part("a/bracket"), b = ws->Part("b/bracket");
  VORIDBItemInt_var first = FileDescriptor(a);
  VORIDBItemInt_var second = FileDescriptor(b);
  EXPECT_TRUE(FileDescriptor(a) == first);
  EXPECT_TRUE(FileDescriptor(b) == second);
  EXPECT_EQ(Manager::FileDescriptorTableSize(), 2);
}

TEST_F(ItemManagerTest, AFileThatLeftTheDiskLosesItsEntry) {
  std::string path = ws->Part("bracket");
  VORIDBItemInt_var held = FileDescriptor(path);
  std::filesystem::remove(path);
  // A second handle on the same item: the failing call must clear this one, while the other shows
  // that the item itself survives.
  VORIDBItemInt_var item = held;
  // Even with creation allowed, the existing entry is not answered once its file is gone; the
  // lookup fails and drops the entry.
  EXPECT_EQ(Manager::GetFileDescriptor(path, item, 1), E_FAIL);
  EXPECT_FALSE(item);
  EXPECT_EQ(Manager::FileDescriptorTableSize(), 0);
  // A handle keeps its item alive after the entry went.
  EXPECT_EQ(held->GetRealFullName(), path.c_str());

  EXPECT_FALSE(FileDescriptor("", 1, E_FAIL));
  EXPECT_FALSE(FileDescriptor(ws->Path("never.vorpart"), 1, E_FAIL));
}

// The name of the i-th file of the growth test.
std::string GrowthFile(int i) {
  // The names must differ, since files of the same name share one entry by default. For example, 7
  // gives "f7.txt".
  return std::string("f").append(std::to_string(i)).append(".txt");
}

TEST_F(ItemManagerTest, TablesGrowByStepsOfAThousand) {
  // The files must really exist, because a file descriptor lookup fails for a path that is not on
  // disk.
  for (int i = 0; i < 1000; ++i)
    ws->WriteText(GrowthFile(i), "x");
  ws->WriteText("last.txt", "x");
  VORIDBItemInt_var first = FileDescriptor(ws->Path("f0.txt"));
  // Starts at 1, because f0.txt already took the first entry; after the loop there are 1 + 999 =
  // 1000 entries.
  for (int i = 1; i < 1000; ++i)
    FileDescriptor(ws->Path(GrowthFile(i)));
  EXPECT_EQ(Manager::FileDescriptorTableSize(), 1000);
  // A table that is exactly full has not grown yet: 1000 entries fit in dimension 1000.
  EXPECT_EQ(Manager::FileDescriptorTableDimension(), 1000);

  // The call that would add the 1001st entry moves every entry first.
  VORIDBItemInt_var last = FileDescriptor(ws->Path("last.txt"));
  // One step was added: 1000 + 1000 = 2000 places for 1001 entries.
  EXPECT_EQ(Manager::FileDescriptorTableDimension(), 2000);
  EXPECT_EQ(Manager::FileDescriptorTableSize(), 1001);
  // Looked up without creation, so the old item must be found again after the move and cannot have
  // been rebuilt.
  EXPECT_TRUE(FileDescriptor(ws->Path("f0.txt"), 0) == first);
}

TEST_F(ItemManagerTest, UnreachableItemsAreKeptByRealPath) {
  std::string path = ws->Path("nowhere/gone.vorpart");
  // Without creation an unknown path answers a null item.
  VORIDBItemInt_var item = FileDescriptor(ws->Part("bracket"));
  // Unlike the file descriptor lookup, this one empties a filled handle when nothing is found,
  // though both answer S_OK.
  EXPECT_EQ(Manager::GetUnreachable(path, item, 0), S_OK);
  EXPECT_FALSE(item);
  EXPECT_EQ(Manager::GetUnreachable(path, item, 1), S_OK);
  ASSERT_TRUE(item);
  EXPECT_STREQ(item->IsA(), "VOREDBItemInt_Unreachable");
  EXPECT_EQ(item->GetRealFullName(), path.c_str());
  VORIDBItemInt_var again;
  // The handle starts null and creation is off, so equality shows that the differently spelled
  // path was reduced to the stored one.
  EXPECT_EQ(Manager::GetUnreachable(ws->Path("nowhere/x/../gone.vorpart"), again, 0), S_OK);
  EXPECT_TRUE(again == item);
  // An empty path is an error even with creation, and it clears the handle that held the item from
  // the lookup above.
  EXPECT_EQ(Manager::GetUnreachable("", again, 1), E_FAIL);
  EXPECT_FALSE(again);
}

TEST_F(ItemManagerTest, DeleteItemForgetsBothTablesEntriesOfAPath) {
  EXPECT_EQ(Manager::DeleteItem(ws->Path("any.vorpart")), S_FALSE); // no table yet
  std::string path = ws->Part("bracket");
  VORIDBItemInt_var fd = FileDescriptor(path);
  VORIDBItemInt_var unreachable;
  // The same path is registered here although its file exists, so one DeleteItem call has an entry
  // to drop in either table.
  Manager::GetUnreachable(path, unreachable, 1);
  EXPECT_EQ(Manager::DeleteItem(ws->Path("other.vorpart")), S_FALSE);
  EXPECT_EQ(Manager::DeleteItem(""), E_FAIL);
  EXPECT_EQ(Manager::DeleteItem(path), S_OK);
  // Sizes cannot be negative, so a sum of 0 means that both tables are empty.
  EXPECT_EQ(Manager::FileDescriptorTableSize() + Manager::UnreachableTableSize(), 0);
  EXPECT_EQ(Manager::DeleteItem(path), S_FALSE);
  // The next lookup builds a new item.
  EXPECT_FALSE(FileDescriptor(path) == fd);
}

TEST_F(ItemManagerTest, DeleteAllDestroysTheTablesUntilTheNextLookup) {
  std::string path = ws->Part("bracket");
  VORIDBItemInt_var fd = FileDescriptor(path);
  VORIDBItemInt_var unreachable;
  Manager::GetUnreachable(ws->Path("gone.vorpart"), unreachable, 1);
  Manager::DeleteAll();
  // Dimension 0 means the table itself is gone; a table that was merely emptied would keep its
  // places.
  EXPECT_EQ(Manager::FileDescriptorTableDimension(), 0);
  EXPECT_EQ(Manager::UnreachableTableDimension(), 0);
  EXPECT_EQ(Manager::DeleteItem(path), S_FALSE);
  EXPECT_TRUE(FileDescriptor(path));
  // A single new entry brings back a whole first step of 1000 places.
  EXPECT_EQ(Manager::FileDescriptorTableDimension(), 1000);

  // The library's unload empties them too.
  VORPdiServicesUnload();
  EXPECT_EQ(Manager::FileDescriptorTableDimension(), 0);
  // Loaded again so that the unload does not outlast this test.
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
}

TEST_F(ItemManagerTest, DocumentDescriptorsComeFromTheEnvironmentOnlyWithCreation) {
  std::string path = ws->Path("vaulted.vorpart");
  // Registers the path in the vault without writing a file, so the descriptor cannot come from the
  // disk.
  ASSERT_EQ(VORPdmVault::Add(path, "6e6f7081-92a3-44b5-86c7-e8f90a1b2c3d", -1, "PRT-9"), S_OK);
  VORIDBItemInt_var item;
  // A missing descriptor is a failure without creation, whereas the file descriptor and
  // unreachable lookups answer S_OK in that case.
  EXPECT_EQ(Manager::GetDocDescriptor(path, item, 0), E_FAIL);
  EXPECT_FALSE(item);
  EXPECT_EQ(Manager::GetDocDescriptor(path, item, 1), S_OK);
  ASSERT_TRUE(item);
  EXPECT_STREQ(item->IsA(), "VOREDBItemInt_DocDescriptor");
  VORIDBItemInt_var again;
  EXPECT_EQ(Manager::GetDocDescriptor(path, again, 1), S_OK);
  EXPECT_TRUE(again == item);

  // A file the environment does not know, or one without a type.
  VORIDBItemInt_var none;
  EXPECT_EQ(Manager::GetDocDescriptor(ws->Path("unknown.vorpart"), none, 1), E_FAIL);
  // The name ends in a dot with nothing after it, so there is no extension to give a type.
  EXPECT_EQ(Manager::GetDocDescriptor(ws->Path("vaulted."), none, 1), E_FAIL);
  EXPECT_FALSE(none);
}

// Items of files that are not loaded have children only inside a
// children-load scope; descriptors and unreachable paths never have any.
TEST_F(ItemManagerTest, ChildrenOfItemsOfFilesThatAreNotLoaded) {
  ws->Part("bracket");
  std::string top = ws->Product("top", {VORWorkspace::Instance("B.1", "bracket.vorpart")});
  ASSERT_EQ(VORPdmVault::Add(ws->Path("vaulted.vorpart"), "", -1, "PRT-9"), S_OK);
  VORIDBItemInt_var fd = FileDescriptor(top), descriptor, unreachable;
  Manager::GetDocDescriptor(ws->Path("vaulted.vorpart"), descriptor, 1);
  Manager::GetUnreachable(ws->Path("gone.vorpart"), unreachable, 1);
  ASSERT_TRUE(fd && descriptor && unreachable);

  // Expects a list even where there are no children: callers get S_OK and an empty list, not a
  // null handle. EXPECT is used because the ASSERT macros cannot return from a lambda that yields
  // a value.
  auto children = [](const VORIDBItemInt_var& item) {
    VORIDBChildrenInt_var list;
    EXPECT_EQ(item->GetChildren(list), S_OK);
    EXPECT_TRUE(list);
    return list;
  };
  for (const VORIDBItemInt_var& item : {fd, descriptor, unreachable}) {
    SCOPED_TRACE(item->IsA());
    VORIDBChildrenInt_var first = children(item), second = children(item);
    EXPECT_EQ(first->Size(), 0);
    // Outside the scope, two calls give two separate empty lists, so nothing is cached for these
    // items.
    EXPECT_FALSE(first == second);
  }

  // The mode is static and outlives the items used here, so the test has to set it back to 0 at
  // the end.
  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  for (const VORIDBItemInt_var& item : {descriptor, unreachable}) {
    SCOPED_TRACE(item->IsA());
    VORIDBChildrenInt_var first = children(item), second = children(item);
    EXPECT_EQ(first->Size(), 0);
    EXPECT_FALSE(first == second);
  }
  // The file's own children, read once per generation.
  VORIDBChildrenInt_var first = children(fd);
  // One child, for the single instance B.1 written into top.
  EXPECT_EQ(first->Size(), 1);
  EXPECT_TRUE(children(fd) == first);
  // Leaving and entering the scope starts a new generation, so the list read before must not be
  // answered again.
  VOREDBItemIntAdapter::SetChildrenLoadMode(0);
  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  EXPECT_FALSE(children(fd) == first);
  VOREDBItemIntAdapter::SetChildrenLoadMode(0);
}

} // namespace
