// Work in the workspace that is in no revision is never gone over without a
// word: a check-out refuses a file that is not the revision it holds, and a
// replace of a revision refuses to write over a file of the user's.
#include "VaultTestSupport.h"

namespace {

class LumEngineWorkspaceSafetyTest : public VaultTest {
public:
  void SetUp() override {
    VaultTest::SetUp();
    CopyExample();
    OpenVault();
    Open("assembly.vorproduct");
    ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  }
  void TearDown() override {
    VORLumEngineSetDiscardChanges(false);
    VaultTest::TearDown();
  }
  // A file changed behind the vault's back: its read-only bit dropped, as a
  // chmod, root or a share would.
  void Edit(const std::string& path, const std::string& text) {
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    ASSERT_EQ(VORWriteFileAtomic(path, text), S_OK);
  }
  static std::string Edited(std::string text) {
    std::size_t at = text.find("\"name\"");
    EXPECT_NE(at, std::string::npos);
    return text.insert(at, "\"note\": \"edited\", ");
  }
  std::string Detail(const char* action, const std::string& path) {
    for (const VORLumEngineLine& line : VORLumEngineLastReport().lines)
      if (line.action == action && line.path == path) return line.detail;
    return "(no line)";
  }
};

// A check-out of a file, alone or through what points at it, whose bytes
// are not those of its revision is refused, naming the file and how to keep
// the work; nothing changes. --discard-changes goes over it and says so.
TEST_F(LumEngineWorkspaceSafetyTest, CheckOutRefusesAFileThatHoldsWorkOfItsOwn) {
  struct Case {
    const char* name;
    const char* changed; // the file edited behind the vault's back
    const char* checkedOut;
    bool propagate;
    bool throughLink; // the workspace file is a symbolic link to a file outside
  };
  const Case cases[] = {
      {"alone", "bolt.vorpart", "bolt.vorpart", false, false},
      {"propagated", "bolt.vorpart", "assembly.vorproduct", true, false},
      {"link", "bolt.vorpart", "bolt.vorpart", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartCase(c.name);
    CopyExample();
    std::string changedPath = Ws(c.changed);
    if (c.throughLink) {
      // The workspace file is a link to a file outside the workspace.
      changedPath = (Root() / "outside.vorpart").string();
      std::filesystem::rename(Ws(c.changed), changedPath);
      std::filesystem::create_symlink(changedPath, Ws(c.changed));
    }
    OpenVault();
    Open("assembly.vorproduct");
    ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
    std::string edited = Edited(Read(changedPath));
    Edit(changedPath, edited);
    std::string before = DumpIndex();
    VORIDBItemInt_var item = Item(c.checkedOut);
    auto checkOut = [&] {
      return c.propagate ? VORPdiEngineCheckOutPropagated(item) : VORPdiEngineCheckOut(item);
    };
    EXPECT_EQ(checkOut(), E_FAIL);
    const std::string error = VORLumEngineLastReport().error;
    EXPECT_NE(error.find("check-out refused: the file differs from "), std::string::npos) << error;
    EXPECT_NE(error.find(" revision 1 and its changes are in no revision"), std::string::npos)
        << error;
    EXPECT_NE(error.find("check it in, or move it away"), std::string::npos) << error;
    EXPECT_NE(error.find("--discard-changes"), std::string::npos) << error;
    EXPECT_EQ(Read(changedPath), edited);
    EXPECT_EQ(DumpIndex(), before);

    VORLumEngineSetDiscardChanges(true);
    ASSERT_EQ(checkOut(), S_OK) << VORLumEngineLastReport().error;
    VORLumEngineSetDiscardChanges(false);
    EXPECT_NE(Read(changedPath), edited);
    EXPECT_EQ(Detail("discarded", changedPath).rfind("changes of the file (since ", 0), 0u)
        << Detail("discarded", changedPath);
    EXPECT_EQ(ItemOf(c.throughLink ? "bolt.vorpart" : c.checkedOut).state, VORVaultStateCheckedOut);
  }
}

// An unchanged file is checked out as before: no refusal, no "discarded".
TEST_F(LumEngineWorkspaceSafetyTest, CheckOutOfAnUnchangedFileSaysNothingIsDiscarded) {
  VORIDBItemInt_var assembly = Item("assembly.vorproduct");
  ASSERT_EQ(VORPdiEngineCheckOutPropagated(assembly), S_OK) << VORLumEngineLastReport().error;
  for (const VORLumEngineLine& line : VORLumEngineLastReport().lines)
    EXPECT_NE(line.action, "discarded") << line.path;
  EXPECT_EQ(ItemOf("bolt.vorpart").state, VORVaultStateCheckedOut);
}

// The file named after the revision (piston-rev1.vorpart) that is the user's
// own, or any other file of that name, is never written over.
TEST_F(LumEngineWorkspaceSafetyTest, ReplaceRevisionRefusesToGoOverAFileOfThatName) {
  for (const char* name : {"piston.vorpart", "crankshaft.vorproduct"})
    ASSERT_EQ(CheckOut(name), S_OK) << name << ": " << VORLumEngineLastReport().error;
  std::string changed = Edited(Read(Ws("piston.vorpart")));
  ASSERT_EQ(VORWriteFileAtomic(Ws("piston.vorpart"), changed), S_OK);
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(LatestRevision("piston.vorpart"), 2);
  ASSERT_EQ(CheckOut("crankshaft.vorproduct"), S_OK) << VORLumEngineLastReport().error;

  const std::string crankshaft = Read(Ws("crankshaft.vorproduct"));
  for (const char* mine : {"a text of the user's\n", "{\"format\": 1, \"type\": \"VORPart\"}\n"}) {
    SCOPED_TRACE(mine);
    ASSERT_EQ(VORWriteFileAtomic(Ws("piston-rev1.vorpart"), mine), S_OK);
    std::string before = DumpIndex();
    VORIDBItemInt_var piston = Item("piston.vorpart");
    EXPECT_EQ(VORPdiEngineReplaceSelRev(piston, "1"), E_FAIL);
    const std::string error = VORLumEngineLastReport().error;
    EXPECT_NE(error.find("piston-rev1.vorpart: replace revision refused: the file exists and is "
                         "not piston revision 1"),
              std::string::npos)
        << error;
    EXPECT_EQ(Read(Ws("piston-rev1.vorpart")), mine);
    EXPECT_EQ(Read(Ws("crankshaft.vorproduct")), crankshaft);
    EXPECT_EQ(DumpIndex(), before);
  }

  std::filesystem::remove(Ws("piston-rev1.vorpart"));
  VORIDBItemInt_var piston = Item("piston.vorpart");
  ASSERT_EQ(VORPdiEngineReplaceSelRev(piston, "1"), S_OK) << VORLumEngineLastReport().error;
  EXPECT_NE(Read(Ws("piston-rev1.vorpart")).find("\"type\": \"VORPart\""), std::string::npos);
}

} // namespace
