// The whole road on the bundled example: check in the assembly and its
// drawing, change the piston, check out and in again, and put revision 1 of
// the piston back into the assembly.
#include "VaultTestSupport.h"

#include <map>

namespace {

namespace fs = std::filesystem;

class EndToEndTest : public VaultTest {
public:
  void SetUp() override {
    VaultTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    CopyExample();
    OpenVault();
    Open("assembly.vorproduct");
    Open("assembly.vordrawing");
  }
  // The modification times of every preview file of the workspace.
  std::map<std::string, fs::file_time_type> PreviewTimes() {
    std::map<std::string, fs::file_time_type> times;
    for (const fs::directory_entry& entry : fs::directory_iterator(Root() / "ws")) {
      std::string name = entry.path().filename().string();
      if (name.ends_with(".png") || name.ends_with(".pdf")) times[name] = entry.last_write_time();
    }
    return times;
  }
  std::vector<VORVaultPreview> Previews(const std::string& name) {
    std::vector<VORVaultPreview> previews;
    Vault().Index().Previews(ItemOf(name).id, LatestRevision(name), previews);
    return previews;
  }
  std::vector<std::string> Actions(const char* action) {
    std::vector<std::string> files;
    for (const VORLumEngineLine& line : VORLumEngineLastReport().lines)
      if (line.action == action) files.push_back(fs::path(line.path).filename().string());
    std::sort(files.begin(), files.end());
    return files;
  }
};

const char* const kParts[] = {"housing.vorpart", "bolt.vorpart", "washer.vorpart", "pump.vorpart"};
const char* const kChanged[] = {"piston.vorpart", "crankshaft.vorproduct", "assembly.vorproduct",
                                "assembly.vordrawing"};

TEST_P(EndToEndTest, CheckInChangeCheckInAgainAndReplaceARevision) {
  // 1. Everything becomes revision 1 with a picture; the drawing with a PDF per sheet.
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(CheckIn("assembly.vordrawing"), S_OK) << VORLumEngineLastReport().error;
  std::vector<std::string> documents(std::begin(kParts), std::end(kParts));
  documents.insert(documents.end(), std::begin(kChanged), std::end(kChanged));
  for (const std::string& name : documents) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LatestRevision(name), 1);
    std::vector<VORVaultPreview> previews = Previews(name);
    bool png = false;
    for (const VORVaultPreview& p : previews)
      png = png || (p.format == "png" && p.fileName == name + ".png");
    EXPECT_TRUE(png);
  }
  std::vector<VORVaultPreview> drawing = Previews("assembly.vordrawing");
  ASSERT_EQ(drawing.size(), 3u);
  EXPECT_EQ(drawing[0].format, "pdf");
  EXPECT_EQ(drawing[0].sheet, 1);
  EXPECT_EQ(drawing[0].fileName, "assembly.vordrawing_Sheet_1.pdf");
  EXPECT_EQ(drawing[1].sheet, 2);
  EXPECT_EQ(drawing[1].fileName, "assembly.vordrawing_Sheet_2.pdf");
  std::string bytes, error;
  ASSERT_EQ(Vault().Store().Get(drawing[0].hash, bytes, &error), S_OK) << error;
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(LatestRevision("envelope.cgr"), 1); // a file, stored without preview
  EXPECT_TRUE(Previews("envelope.cgr").empty());

  // 2. The piston changes in the session: it and what points at it must be saved.
  VORDocument* piston = LoadedDocument(Ws("piston.vorpart"));
  ASSERT_NE(piston, nullptr);
  for (const char* name : kChanged)
    ASSERT_EQ(CheckOut(name), S_OK) << name << ": " << VORLumEngineLastReport().error;
  piston->SetDirty();
  std::map<std::string, fs::file_time_type> before = PreviewTimes();
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  std::vector<std::string> saved = Actions("saved");
  ASSERT_EQ(CheckIn("assembly.vordrawing"), S_OK) << VORLumEngineLastReport().error;
  for (const std::string& name : Actions("saved"))
    saved.push_back(name);
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, (std::vector<std::string>{"assembly.vordrawing", "assembly.vorproduct",
                                             "crankshaft.vorproduct", "piston.vorpart"}));
  for (const char* name : kChanged) {
    EXPECT_EQ(LatestRevision(name), 2) << name;
    EXPECT_EQ(ItemOf(name).state, VORVaultStateCheckedIn) << name;
  }
  for (const char* name : kParts)
    EXPECT_EQ(LatestRevision(name), 1) << name;
  std::map<std::string, fs::file_time_type> after = PreviewTimes();
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [name, time] : after) {
    bool regenerated = time != before[name];
    bool ofChanged = false;
    for (const char* changed : kChanged)
      ofChanged = ofChanged || name.rfind(changed, 0) == 0;
    EXPECT_EQ(regenerated, ofChanged) << name;
  }

  // 3. Revision 1 of the piston in the products that place it.
  ASSERT_EQ(CheckOut("crankshaft.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  VORIDBItemInt_var pistonItem = Item("piston.vorpart");
  ASSERT_EQ(VORPdiEngineReplaceSelRev(pistonItem, "1"), S_OK) << VORLumEngineLastReport().error;
  std::string revisionOne = Read(Ws("piston-rev1.vorpart"));
  std::vector<VORVaultRevision> revisions;
  Vault().Index().Revisions(ItemOf("piston.vorpart").id, revisions);
  ASSERT_EQ(revisions.size(), 2u);
  EXPECT_EQ(VORSha256Hex(revisionOne), revisions[0].hash);
  EXPECT_EQ(ReadOnly(Ws("piston-rev1.vorpart")), 1);
  // On disk: the assembly places the crankshaft, which places revision 1.
  nlohmann::json assembly = nlohmann::json::parse(Read(Ws("assembly.vorproduct")));
  EXPECT_EQ(assembly["product"]["instances"][1]["reference"], "crankshaft.vorproduct");
  nlohmann::json crankshaft = nlohmann::json::parse(Read(Ws("crankshaft.vorproduct")));
  for (const nlohmann::json& instance : crankshaft["product"]["instances"])
    EXPECT_EQ(instance["reference"], "piston-rev1.vorpart");
  VORVaultItem item;
  ASSERT_EQ(Vault().FindItem(Ws("piston-rev1.vorpart"), item), S_OK);
  EXPECT_EQ(item.partNumber, "piston");
}

// An unload the session refuses stops the operation before anything changes.
TEST_P(EndToEndTest, BlockedUnloadChangesNothingAndSaysWhy) {
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(CheckOut("piston.vorpart"), S_OK) << VORLumEngineLastReport().error;
  // Changed on disk, and locked by an editor in the session.
  std::string changed = Read(Ws("piston.vorpart")) + " ";
  ASSERT_EQ(VORWriteFileAtomic(Ws("piston.vorpart"), changed), S_OK);
  ASSERT_EQ(VORLockDocument(LoadedDocument(Ws("piston.vorpart"))), S_OK);
  std::string index = DumpIndex();
  VORIDBItemInt_var piston = Item("piston.vorpart");
  EXPECT_EQ(VORPdiEngineUndoCheckOut(piston), E_FAIL);
  const std::string& why = VORLumEngineLastReport().error;
  EXPECT_NE(why.find("cannot be unloaded, nothing was changed"), std::string::npos) << why;
  EXPECT_NE(why.find("piston.vorpart (not unloadable, locked)"), std::string::npos) << why;
  EXPECT_EQ(DumpIndex(), index);
  EXPECT_EQ(Read(Ws("piston.vorpart")), changed);
  EXPECT_EQ(ItemOf("piston.vorpart").state, VORVaultStateCheckedOut);
  VORDocument* document = LoadedDocument(Ws("piston.vorpart"));
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(document->IsLocked());
}

// A failure at any step of a check-in that saves and makes previews leaves
// the index and the store as they were.
TEST_P(EndToEndTest, FaultAtAnyStepOfASavingCheckInLeavesTheVaultAsItWas) {
  ASSERT_EQ(CheckIn("assembly.vordrawing"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(CheckOut("assembly.vordrawing"), S_OK) << VORLumEngineLastReport().error;
  std::string index = DumpIndex();
  std::set<std::string> stored = StoredFiles();
  int step = 1;
  for (;; ++step) {
    SCOPED_TRACE("fault at checkpoint " + std::to_string(step));
    LoadedDocument(Ws("assembly.vordrawing"))->SetDirty();
    VORVaultFaults::Arm(step);
    if (SUCCEEDED(CheckIn("assembly.vordrawing"))) break;
    EXPECT_NE(VORLumEngineLastReport().error.find("injected fault"), std::string::npos)
        << VORLumEngineLastReport().error;
    ASSERT_EQ(DumpIndex(), index);
    ASSERT_EQ(StoredFiles(), stored);
    ASSERT_LT(step, 50);
  }
  VORVaultFaults::Disarm();
  EXPECT_GE(step, 6); // item, file, revision, three previews, workspace file, commit
  EXPECT_EQ(LatestRevision("assembly.vordrawing"), 2);
}

// A revision given as text: anything but a plain number of a revision the
// vault holds is refused by name (the message short, whatever the text's
// length) and changes nothing; "01" is revision 1 and its file is named so.
TEST_P(EndToEndTest, RevisionTextsAreCheckedAndNameTheirFile) {
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(CheckOut("crankshaft.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  std::string index = DumpIndex();
  const std::string refused[] = {"",
                                 "0",
                                 "-1",
                                 "+1",
                                 " 1",
                                 "1 ",
                                 "1e3",
                                 "0x1",
                                 "1.0",
                                 "2",
                                 "99999999999",
                                 "1'; DROP TABLE items;--",
                                 std::string(100000, '9')};
  for (const std::string& text : refused) {
    SCOPED_TRACE(text.substr(0, 40));
    VORIDBItemInt_var piston = Item("piston.vorpart");
    EXPECT_EQ(VORPdiEngineReplaceSelRev(piston, text), E_FAIL);
    const std::string& error = VORLumEngineLastReport().error;
    EXPECT_TRUE(error.find("not a revision number") != std::string::npos ||
                error.find("holds no revision") != std::string::npos)
        << error;
    EXPECT_LT(error.size(), 200u);
    ASSERT_EQ(DumpIndex(), index);
  }
  VORIDBItemInt_var piston = Item("piston.vorpart");
  ASSERT_EQ(VORPdiEngineReplaceSelRev(piston, "01"), S_OK) << VORLumEngineLastReport().error;
  EXPECT_TRUE(fs::exists(Ws("piston-rev1.vorpart")));
  EXPECT_FALSE(fs::exists(Ws("piston-rev01.vorpart")));
}

// A full disk at any write of a check-in (a saved document, a preview, a
// stored file): the index and the stored files stay as they were, and the
// next check-in stores what is on disk.
TEST_P(EndToEndTest, FullDiskAtAnyWriteOfACheckInLeavesTheVaultAsItWas) {
  ASSERT_EQ(CheckIn("assembly.vordrawing"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(CheckOut("assembly.vordrawing"), S_OK) << VORLumEngineLastReport().error;
  std::string index = DumpIndex();
  std::set<std::string> stored = StoredFiles();
  int write = 1;
  for (;; ++write) {
    SCOPED_TRACE("disk full at write " + std::to_string(write));
    LoadedDocument(Ws("assembly.vordrawing"))->SetDirty();
    VORFileFaults faults;
    faults.failWrite = write;
    VORSetFileFaults(faults);
    HRESULT hr = CheckIn("assembly.vordrawing");
    VORSetFileFaults(VORFileFaults());
    if (SUCCEEDED(hr)) break;
    EXPECT_NE(VORLumEngineLastReport().error, "");
    ASSERT_EQ(DumpIndex(), index);
    ASSERT_EQ(StoredFiles(), stored);
    ASSERT_LT(write, 200);
  }
  EXPECT_GE(write, 3); // the saved drawing, its previews, its stored file
  EXPECT_EQ(LatestRevision("assembly.vordrawing"), 2);
  std::string bytes, error;
  std::vector<VORVaultRevision> revisions;
  Vault().Index().Revisions(ItemOf("assembly.vordrawing").id, revisions);
  ASSERT_EQ(Vault().Store().Get(revisions.back().hash, bytes, &error), S_OK) << error;
  EXPECT_EQ(bytes, Read(Ws("assembly.vordrawing")));
}

INSTANTIATE_TEST_SUITE_P(Indexes, EndToEndTest, VaultKinds(), VaultKindName);

} // namespace
