// What a newcomer runs into on the bundled example: check-outs imported from
// the old vault file, a file of an older revision under a check-out, and a
// part checked in on its own.
#include "VaultTestSupport.h"

namespace {

class LumEngineWorkspaceCasesTest : public VaultTest {
public:
  void SetUp() override {
    VaultTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    CopyExample();
    OpenVault();
  }
  // The example's vault file, imported into the vault: housing.vorpart is
  // checked out there (state 2), by nobody it names.
  void ImportExample() {
    std::string error, message;
    ASSERT_EQ(Vault().ImportOnce(Ws("vault.json"), error, &message), S_OK) << error;
    VORVaultItem housing = ItemOf("housing.vorpart");
    ASSERT_EQ(housing.state, VORVaultStateCheckedOut);
    ASSERT_EQ(housing.checkedOutBy, "");
  }
  std::string Detail(const char* action, const std::string& name) {
    for (const VORLumEngineLine& line : VORLumEngineLastReport().lines)
      if (line.action == action && line.path == Ws(name)) return line.detail;
    return "(no line)";
  }
  void ChangeFile(const std::string& name) {
    std::string changed = Read(Ws(name));
    changed.insert(changed.rfind('}'), ", \"note\": 1");
    ASSERT_EQ(VORWriteFileAtomic(Ws(name), changed), S_OK);
  }
};

// An imported check-out without holder is held by nobody: the user may check
// it in or undo it; one held by someone else is still refused, by name.
TEST_P(LumEngineWorkspaceCasesTest, ImportedCheckOutWithoutHolderCanBeEnded) {
  ImportExample();
  Open("housing.vorpart");
  ASSERT_EQ(CheckIn("housing.vorpart"), S_OK) << VORLumEngineLastReport().error;
  EXPECT_EQ(ItemOf("housing.vorpart").state, VORVaultStateCheckedIn);
  EXPECT_EQ(LatestRevision("housing.vorpart"), 1);

  // Undone instead: no revision yet, so the item is new again, its file kept.
  StartCase("undo");
  CopyExample();
  OpenVault();
  ImportExample();
  std::string original = Read(Ws("housing.vorpart"));
  Open("housing.vorpart");
  VORIDBItemInt_var housing = Item("housing.vorpart");
  ASSERT_EQ(VORPdiEngineUndoCheckOut(housing), S_OK) << VORLumEngineLastReport().error;
  EXPECT_EQ(ItemOf("housing.vorpart").state, VORVaultStateNew);
  EXPECT_EQ(ItemOf("housing.vorpart").checkedOutBy, "");
  EXPECT_EQ(Read(Ws("housing.vorpart")), original);

  // Checked out by alice, bob is refused and told by whom.
  ASSERT_EQ(CheckIn("housing.vorpart"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(CheckOut("housing.vorpart"), S_OK) << VORLumEngineLastReport().error;
  ChangeFile("housing.vorpart");
  VORSetEnv("VOR_USER", "bob");
  std::string before = DumpIndex();
  EXPECT_EQ(CheckIn("housing.vorpart"), E_FAIL);
  EXPECT_NE(VORLumEngineLastReport().error.find("check-in refused: checked out by alice"),
            std::string::npos)
      << VORLumEngineLastReport().error;
  EXPECT_EQ(DumpIndex(), before);
}

// After revision 1 of the piston replaced it in the crankshaft, a check-out of
// the assembly and what it places keeps piston-rev1.vorpart as it is; checking
// out that file itself is refused.
TEST_P(LumEngineWorkspaceCasesTest, CheckOutKeepsAFileOfAnOlderRevision) {
  Open("assembly.vorproduct");
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  for (const char* name : {"piston.vorpart", "crankshaft.vorproduct", "assembly.vorproduct"})
    ASSERT_EQ(CheckOut(name), S_OK) << name << ": " << VORLumEngineLastReport().error;
  ChangeFile("piston.vorpart");
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(LatestRevision("piston.vorpart"), 2);
  ASSERT_EQ(CheckOut("crankshaft.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  VORIDBItemInt_var piston = Item("piston.vorpart");
  ASSERT_EQ(VORPdiEngineReplaceSelRev(piston, "1"), S_OK) << VORLumEngineLastReport().error;
  const std::string revisionOne = Read(Ws("piston-rev1.vorpart"));

  VORIDBItemInt_var assembly = Item("assembly.vorproduct");
  ASSERT_EQ(VORPdiEngineCheckOutPropagated(assembly), S_OK) << VORLumEngineLastReport().error;
  EXPECT_EQ(Read(Ws("piston-rev1.vorpart")), revisionOne);
  EXPECT_EQ(ReadOnly(Ws("piston-rev1.vorpart")), 1);
  EXPECT_EQ(ItemOf("piston.vorpart").state, VORVaultStateCheckedIn);
  EXPECT_EQ(ItemOf("crankshaft.vorproduct").state, VORVaultStateCheckedOut);
  EXPECT_EQ(Detail("kept", "piston-rev1.vorpart"),
            "piston revision 1, chosen in place of the latest (2): not checked out");

  std::string before = DumpIndex();
  VORIDBItemInt_var older = Item("piston-rev1.vorpart");
  EXPECT_EQ(VORPdiEngineCheckOut(older), E_FAIL);
  EXPECT_NE(VORLumEngineLastReport().error.find(
                "check-out refused: the file holds piston revision 1, not the latest (2)"),
            std::string::npos)
      << VORLumEngineLastReport().error;
  EXPECT_EQ(Read(Ws("piston-rev1.vorpart")), revisionOne);
  EXPECT_EQ(DumpIndex(), before);
}

// A copy of a workspace where the crankshaft points at piston-rev1.vorpart and
// the drawing at piston.vorpart, both with the piston's UUID, the drawing
// checked in to a new vault: refused before anything changes, naming both
// files and the UUID.
TEST_P(LumEngineWorkspaceCasesTest, TwoFilesOfOneUuidInANewVaultAreRefused) {
  Open("assembly.vorproduct");
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  for (const char* name : {"piston.vorpart", "crankshaft.vorproduct", "assembly.vorproduct"})
    ASSERT_EQ(CheckOut(name), S_OK) << name << ": " << VORLumEngineLastReport().error;
  ASSERT_NE(LoadedDocument(Ws("piston.vorpart")), nullptr);
  LoadedDocument(Ws("piston.vorpart"))->SetDirty();
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(CheckOut("crankshaft.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  VORIDBItemInt_var piston = Item("piston.vorpart");
  ASSERT_EQ(VORPdiEngineReplaceSelRev(piston, "1"), S_OK) << VORLumEngineLastReport().error;
  const std::string uuid = ItemOf("piston.vorpart").uuid;
  ASSERT_FALSE(uuid.empty());

  const std::filesystem::path old = Root() / "ws";
  StartCase("fresh");
  std::filesystem::create_directories(Root());
  std::filesystem::copy(old, Root() / "ws", std::filesystem::copy_options::recursive);
  OpenVault();
  std::string before = DumpIndex();
  const std::string crankshaft = Read(Ws("crankshaft.vorproduct"));
  ASSERT_FALSE(std::filesystem::exists(Ws("assembly.vordrawing.png")));
  Open("assembly.vordrawing");
  EXPECT_EQ(CheckIn("assembly.vordrawing"), E_FAIL);
  const std::string error = VORLumEngineLastReport().error;
  for (const std::string& part :
       {std::string("piston.vorpart and piston-rev1.vorpart carry the same UUID ") + uuid,
        std::string("one item cannot have two files in one check-in")})
    EXPECT_NE(error.find(part), std::string::npos) << error;
  EXPECT_EQ(error.find("UNIQUE"), std::string::npos) << error;
  EXPECT_EQ(DumpIndex(), before);
  EXPECT_TRUE(StoredFiles().empty());
  EXPECT_EQ(Read(Ws("crankshaft.vorproduct")), crankshaft);
  EXPECT_FALSE(std::filesystem::exists(Ws("assembly.vordrawing.png")));
}

// The piston points at the assembly through a contextual link: checked in on
// its own, with only the piston loaded, the assembly goes in with its picture.
TEST_P(LumEngineWorkspaceCasesTest, PartCheckedInAloneTakesTheProductItPointsAt) {
  Open("piston.vorpart");
  ASSERT_EQ(LoadedDocument(Ws("assembly.vorproduct")), nullptr);
  ASSERT_EQ(CheckIn("piston.vorpart"), S_OK) << VORLumEngineLastReport().error;
  EXPECT_EQ(LatestRevision("piston.vorpart"), 1);
  EXPECT_EQ(LatestRevision("assembly.vorproduct"), 1);
  std::vector<VORVaultPreview> previews;
  Vault().Index().Previews(ItemOf("assembly.vorproduct").id, 1, previews);
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_EQ(previews[0].fileName, "assembly.vorproduct.png");
}

// Imported items keep their PDM names as part numbers; they answer to the
// names the tree shows of them too: the start of the UUID and the file's name.
TEST_P(LumEngineWorkspaceCasesTest, ImportedItemsAnswerToTheNamesTheTreeShows) {
  ImportExample();
  const long long housing = ItemOf("housing.vorpart").id;
  const long long piston = ItemOf("piston.vorpart").id;
  ASSERT_NE(housing, 0);
  struct Case {
    std::string key;
    long long id; // 0: no single item
  } cases[] = {
      {"PRT-1001", housing},
      {"a170b338-3926-4059-b28c-105d1fb17c23", housing},
      {"a170b338", housing},
      {"A170B338", housing},
      {Ws("housing.vorpart"), housing},
      {"housing.vorpart", housing},
      {"housing", housing},
      {"piston", piston},
      {"a170b33", 0}, // shorter than the tree shows
      {"housing.vorproduct", 0},
      {"bolt", 0}, // not in the vault
      {"", 0},
  };
  for (const Case& c : cases) {
    VORVaultItem item;
    HRESULT hr = Vault().FindItem(c.key, item);
    if (c.id == 0) {
      EXPECT_EQ(hr, S_FALSE) << c.key;
    } else {
      ASSERT_EQ(hr, S_OK) << c.key;
      EXPECT_EQ(item.id, c.id) << c.key;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Indexes, LumEngineWorkspaceCasesTest, VaultKinds(), VaultKindName);

} // namespace
