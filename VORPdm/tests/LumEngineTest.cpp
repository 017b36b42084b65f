// The engine on a vault, through the library's entry points, on a copy of the
// bundled example.
#include "VaultTestSupport.h"

#include <ctime>
#include <map>

namespace {

// Fixture parameterised by the kind of vault. A test starts with the example copied into the
// workspace, a vault open and the assembly loaded, but with nothing checked in: tests that need
// revision 1 make it themselves.
class LumEngineTest : public VaultTest {
public:
  void SetUp() override {
    VaultTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // asked for here; otherwise Prepare would go on without a usable vault.
    if (IsSkipped() || HasFatalFailure()) return;
    Prepare();
  }
  // Kept apart from SetUp because the table of refusals runs it again for each case, after
  // StartCase. The copy comes first, since Open needs the file in the workspace.
  void Prepare() {
    CopyExample();
    OpenVault();
    Open("assembly.vorproduct");
  }
};

// What a check-in of the assembly has to reach through its links, the assembly itself included.
// The drawing is not among them: it points at the assembly, not the other way round.
const char* const kAssemblyFiles[] = {
    "assembly.vorproduct", "crankshaft.vorproduct", "piston.vorpart", "housing.vorpart",
    "bolt.vorpart",        "washer.vorpart",        "pump.vorpart",   "envelope.cgr"};

TEST_P(LumEngineTest, CheckInStoresEveryFileOfTheAssemblyAsRevisionOne) {
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  for (const char* name : kAssemblyFiles) {
    EXPECT_EQ(LatestRevision(name), 1) << name;
    EXPECT_EQ(ItemOf(name).state, VORVaultStateCheckedIn) << name;
    EXPECT_EQ(ReadOnly(Ws(name)), 1) << name;
  }
  // The UUID comes from the bundled example file and must be taken over unchanged, not made anew.
  // The part number here equals the file name without its extension.
  EXPECT_EQ(ItemOf("piston.vorpart").uuid, "8d116ece-1738-47d9-bd9c-172411e20b8f");
  EXPECT_EQ(ItemOf("piston.vorpart").fileType, "VORPart");
  EXPECT_EQ(ItemOf("piston.vorpart").partNumber, "piston");

  // Checked in again unchanged: nothing new, nothing refused.
  std::string before = DumpIndex();
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  // Comparing the whole dump catches any change of the index, not just an extra revision.
  EXPECT_EQ(DumpIndex(), before);
  for (const VORLumEngineLine& line : VORLumEngineLastReport().lines)
    EXPECT_EQ(line.action, "skipped") << line.path;
}

TEST_P(LumEngineTest, CheckOutCheckInMakesTheNextRevisionOfTheChangedFileOnly) {
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(CheckOut("piston.vorpart"), S_OK) << VORLumEngineLastReport().error;
  VORVaultItem piston = ItemOf("piston.vorpart");
  EXPECT_EQ(piston.state, VORVaultStateCheckedOut);
  EXPECT_EQ(piston.checkedOutBy, "alice");
  EXPECT_EQ(ReadOnly(Ws("piston.vorpart")), 0);

  std::string changed = Read(Ws("piston.vorpart"));
  // Inserting before the last closing brace keeps the text valid JSON: {"a": 1} becomes {"a": 1,
  // "note": 1}. The first brace from the front could belong to a nested object.
  changed.insert(changed.rfind('}'), ", \"note\": 1");
  ASSERT_EQ(VORWriteFileAtomic(Ws("piston.vorpart"), changed), S_OK);
  // The check-in starts at the assembly, which is itself still checked in. That is accepted
  // because only the piston's file changed on disk; edits made with SetDirty would require the
  // products above it to be saved, and so checked out, too.
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  EXPECT_EQ(LatestRevision("piston.vorpart"), 2);
  EXPECT_EQ(LatestRevision("crankshaft.vorproduct"), 1);
  EXPECT_EQ(ItemOf("piston.vorpart").state, VORVaultStateCheckedIn);
  EXPECT_EQ(ReadOnly(Ws("piston.vorpart")), 1);
}

// Undo check-out puts the latest revision back into the workspace.
TEST_P(LumEngineTest, UndoCheckOutRestoresTheLatestRevision) {
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  std::string original = Read(Ws("bolt.vorpart"));
  ASSERT_EQ(CheckOut("bolt.vorpart"), S_OK) << VORLumEngineLastReport().error;
  // One trailing space is enough to make the bytes differ from the stored revision while the
  // content still means the same.
  ASSERT_EQ(VORWriteFileAtomic(Ws("bolt.vorpart"), original + " "), S_OK);
  VORIDBItemInt_var bolt = Item("bolt.vorpart");
  ASSERT_EQ(VORPdiEngineUndoCheckOut(bolt), S_OK) << VORLumEngineLastReport().error;
  EXPECT_EQ(Read(Ws("bolt.vorpart")), original);
  EXPECT_EQ(ItemOf("bolt.vorpart").state, VORVaultStateCheckedIn);
  EXPECT_EQ(ReadOnly(Ws("bolt.vorpart")), 1);
}

// Undoing a check-out throws away the work done since: unsaved edits of the
// session and changes of the file. The report says so for each, by file.
TEST_P(LumEngineTest, UndoCheckOutSaysWhatWorkItDiscards) {
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  struct Case {
    const char* file;
    bool edit;   // unsaved edits in the session
    bool change; // the file differs from the latest revision
    std::vector<std::string> discarded;
  };
  // The four combinations of the two flags, each on a file of its own so that no case inherits the
  // state of the one before. The expected texts are compared in order: unsaved edits come before
  // changes of the file.
  const Case cases[] = {
      {"bolt.vorpart", false, false, {}},
      {"washer.vorpart", true, false, {"unsaved edits"}},
      {"pump.vorpart", false, true, {"changes of the file"}},
      {"housing.vorpart", true, true, {"unsaved edits", "changes of the file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(CheckOut(c.file), S_OK) << VORLumEngineLastReport().error;
    if (c.change) {
      ASSERT_EQ(VORWriteFileAtomic(Ws(c.file), Read(Ws(c.file)) + " "), S_OK);
    }
    if (c.edit) {
      ASSERT_NE(LoadedDocument(Ws(c.file)), nullptr);
      LoadedDocument(Ws(c.file))->SetDirty();
    }
    VORIDBItemInt_var item = Item(c.file);
    ASSERT_EQ(VORPdiEngineUndoCheckOut(item), S_OK) << VORLumEngineLastReport().error;
    std::vector<std::string> discarded;
    for (const VORLumEngineLine& line : VORLumEngineLastReport().lines)
      if (line.action == "discarded") {
        EXPECT_EQ(line.path, Ws(c.file));
        // Keeps the kind of work lost and drops what follows in brackets: "unsaved edits (x)"
        // gives "unsaved edits". Without " (" find returns npos and substr keeps the whole text.
        discarded.push_back(line.detail.substr(0, line.detail.find(" (")));
      }
    EXPECT_EQ(discarded, c.discarded);
  }
}

// Refused operations change nothing and say why.
TEST_P(LumEngineTest, RefusalsChangeNothingAndSayWhy) {
  using Run = std::function<HRESULT(LumEngineTest&)>;
  // Each case brings the vault into a state with prepare, which must return S_OK, then tries the
  // operation in refused, which must return E_FAIL. The lambdas capture nothing and get the
  // fixture as an argument.
  struct Case {
    // More than a label: a text containing "check-in" exempts the case from the rule that a
    // refusal reports no lines. "checked-in" does not match, so the undo of a checked-in item is
    // still held to it.
    const char* what;
    Run prepare;
    Run refused;
    // Searched for as a part of the error, so it may be a fragment or nearly the whole message.
    const char* reason;
  } cases[] = {
      {"check-out of a file never checked in", [](LumEngineTest&) { return S_OK; },
       [](LumEngineTest& t) { return t.CheckOut("housing.vorpart"); }, "not in the vault"},
      {"undo check-out of a checked-in item",
       [](LumEngineTest& t) { return t.CheckIn("housing.vorpart"); },
       [](LumEngineTest& t) {
         VORIDBItemInt_var item = t.Item("housing.vorpart");
         return VORPdiEngineUndoCheckOut(item);
       },
       "undo check-out refused: the item is checked in (PDM state 1)"},
      {"check-in of a changed file that is not checked out",
       [](LumEngineTest& t) {
         HRESULT hr = t.CheckIn("housing.vorpart");
         // The check-in left the file read-only. Clearing that and writing to it gives a file
         // changed without any check-out, which the vault still records as checked in.
         VORSetFileReadOnly(t.Ws("housing.vorpart"), false);
         VORWriteFileAtomic(t.Ws("housing.vorpart"), Read(t.Ws("housing.vorpart")) + " ");
         return hr;
       },
       [](LumEngineTest& t) { return t.CheckIn("housing.vorpart"); },
       "check-in refused: the item is checked in (PDM state 1)"},
      {"check-in of a file someone else holds",
       [](LumEngineTest& t) {
         HRESULT hr = t.CheckIn("housing.vorpart");
         // The user is switched to bob for the check-out alone and back to alice afterwards, even
         // when the check-out fails, so that the refused operation runs as alice against an item
         // bob holds.
         VORSetEnv("VOR_USER", "bob");
         if (SUCCEEDED(hr)) hr = t.CheckOut("housing.vorpart");
         VORSetEnv("VOR_USER", "alice");
         VORWriteFileAtomic(t.Ws("housing.vorpart"), Read(t.Ws("housing.vorpart")) + " ");
         return hr;
       },
       [](LumEngineTest& t) { return t.CheckIn("housing.vorpart"); }, "checked out by bob"},
      {"undo check-out of a changed file whose document is locked",
       [](LumEngineTest& t) {
         HRESULT hr = t.CheckIn("housing.vorpart");
         if (SUCCEEDED(hr)) hr = t.CheckOut("housing.vorpart");
         VORWriteFileAtomic(t.Ws("housing.vorpart"), Read(t.Ws("housing.vorpart")) + " ");
         // The undo would have to replace the changed file and so unload its document, which the
         // lock prevents. The refusal must come before the file or the index is touched.
         if (VORDocument* housing = t.LoadedDocument(t.Ws("housing.vorpart"))) housing->Lock();
         return hr;
       },
       [](LumEngineTest& t) {
         VORIDBItemInt_var item = t.Item("housing.vorpart");
         return VORPdiEngineUndoCheckOut(item);
       },
       "cannot be unloaded, nothing was changed"},
      {"check-out of a file someone else holds",
       [](LumEngineTest& t) {
         HRESULT hr = t.CheckIn("housing.vorpart");
         VORSetEnv("VOR_USER", "bob");
         if (SUCCEEDED(hr)) hr = t.CheckOut("housing.vorpart");
         VORSetEnv("VOR_USER", "alice");
         return hr;
       },
       [](LumEngineTest& t) { return t.CheckOut("housing.vorpart"); },
       "check-out refused: the item is checked out by bob (PDM state 2)"},
      {"check-in of a checked-in part with edits of its own",
       [](LumEngineTest& t) {
         HRESULT hr = t.CheckIn("housing.vorpart");
         // The edits exist only in the session; the file on disk still equals revision 1. The
         // check-in has to notice them from the document's state.
         if (VORDocument* housing = t.LoadedDocument(t.Ws("housing.vorpart"))) housing->SetDirty();
         return hr;
       },
       [](LumEngineTest& t) { return t.CheckIn("housing.vorpart"); },
       "refused: the item is checked in (PDM state 1); it carries unsaved edits: check it out "
       "first"},
      {"check-in of a checked-in product whose part changed",
       [](LumEngineTest& t) {
         // Everything is checked in and only the housing is checked out again. Its edits mean the
         // assembly must be saved as well, so the refusal names the assembly, not the housing.
         HRESULT hr = t.CheckIn("assembly.vorproduct");
         if (SUCCEEDED(hr)) hr = t.CheckOut("housing.vorpart");
         if (VORDocument* housing = t.LoadedDocument(t.Ws("housing.vorpart"))) housing->SetDirty();
         return hr;
       },
       [](LumEngineTest& t) { return t.CheckIn("assembly.vorproduct"); },
       "assembly.vorproduct (assembly): check-in refused: the item is checked in (PDM state 1); "
       "it must be saved because a file it points at changed: check it out first"},
      {"a new revision of an item that is not released",
       [](LumEngineTest& t) { return t.CheckIn("housing.vorpart"); },
       [](LumEngineTest& t) {
         VORIDBItemInt_var item = t.Item("housing.vorpart");
         return VORPdiEngineNewRelease(item);
       },
       "new revision refused: the item is checked in"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases run in separate places named case1, case2 and so on, so what one leaves behind cannot
    // decide the next. Prepare must follow, to fill the new place.
    StartCase("case" + std::to_string(++n));
    Prepare();
    ASSERT_EQ(c.prepare(*this), S_OK) << VORLumEngineLastReport().error;
    // The snapshot is taken after prepare, whose own changes are expected, and before the refused
    // operation, which may make none.
    std::string index = DumpIndex();
    std::string housing = Read(Ws("housing.vorpart"));
    HRESULT readOnly = ReadOnly(Ws("housing.vorpart"));
    EXPECT_EQ(c.refused(*this), E_FAIL);
    EXPECT_NE(VORLumEngineLastReport().error.find(c.reason), std::string::npos)
        << VORLumEngineLastReport().error;
    // Nothing was done, so nothing is reported as done.
    if (std::string(c.what).find("check-in") == std::string::npos)
      for (const VORLumEngineLine& line : VORLumEngineLastReport().lines)
        ADD_FAILURE() << "reported: " << line.action << " " << line.path << " " << line.detail;
    EXPECT_EQ(DumpIndex(), index);
    EXPECT_EQ(Read(Ws("housing.vorpart")), housing);
    EXPECT_EQ(ReadOnly(Ws("housing.vorpart")), readOnly);
  }
}

// Released items: a new revision checks them out again; the next check-in
// makes the next revision.
TEST_P(LumEngineTest, ReleaseThenNewRevision) {
  ASSERT_EQ(CheckIn("housing.vorpart"), S_OK) << VORLumEngineLastReport().error;
  VORIDBItemInt_var housing = Item("housing.vorpart");
  ASSERT_EQ(VORPdiEngineRelease(housing, nullptr), S_OK) << VORLumEngineLastReport().error;
  EXPECT_EQ(ItemOf("housing.vorpart").state, VORVaultStateReleased);
  EXPECT_EQ(CheckOut("housing.vorpart"), E_FAIL); // released items are not checked out
  ASSERT_EQ(VORPdiEngineNewRelease(housing), S_OK) << VORLumEngineLastReport().error;
  EXPECT_EQ(ItemOf("housing.vorpart").state, VORVaultStateCheckedOut);
  // The new revision only checks the item out; changed bytes give the following check-in something
  // to store as revision 2.
  ASSERT_EQ(VORWriteFileAtomic(Ws("housing.vorpart"), Read(Ws("housing.vorpart")) + " "), S_OK);
  ASSERT_EQ(CheckIn("housing.vorpart"), S_OK) << VORLumEngineLastReport().error;
  EXPECT_EQ(LatestRevision("housing.vorpart"), 2);
}

// A product's picture is made again when a file below it is newer than the
// picture, even when the product's own file is older; a part's picture that
// is newer than its file is kept.
TEST_P(LumEngineTest, PreviewsAreMadeAgainOnlyWhenOutOfDate) {
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(CheckOut("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(CheckOut("housing.vorpart"), S_OK) << VORLumEngineLastReport().error;
  // A base 1000 seconds back keeps all the times set below in the past. The product's file gets t,
  // its picture t+10 and the housing t+20: the picture is newer than its own product but older
  // than the housing, so it is remade. The housing's picture keeps the time of its making, about
  // t+1000, and stays.
  std::time_t t = std::time(nullptr) - 1000;
  for (const char* name : {"assembly.vorproduct", "housing.vorpart"})
    ASSERT_EQ(VORWriteFileAtomic(Ws(name), Read(Ws(name)) + " "), S_OK);
  // Times are set after the writes, because writing a file gives it the current time.
  VORSetFileTime(Ws("assembly.vorproduct"), t);
  VORSetFileTime(Ws("assembly.vorproduct.png"), t + 10);
  VORSetFileTime(Ws("housing.vorpart"), t + 20);
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  // Collects lines whose action starts with "preview", so both "preview" and "preview kept" count.
  // Comparing the whole map also fails on a picture reported for any other file.
  std::map<std::string, std::string> previews;
  for (const VORLumEngineLine& line : VORLumEngineLastReport().lines)
    if (line.action.rfind("preview", 0) == 0)
      previews[std::filesystem::path(line.path).filename().string()] = line.action;
  EXPECT_EQ(previews,
            (std::map<std::string, std::string>{{"assembly.vorproduct.png", "preview"},
                                                {"housing.vorpart.png", "preview kept"}}));
  EXPECT_EQ(LatestRevision("assembly.vorproduct"), 2);
  EXPECT_EQ(LatestRevision("housing.vorpart"), 2);
}

// A failure at any step of a check-in leaves the index as it was.
TEST_P(LumEngineTest, FaultAtAnyStepOfACheckInLeavesTheIndexAsItWas) {
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(CheckOut("piston.vorpart"), S_OK);
  ASSERT_EQ(VORWriteFileAtomic(Ws("piston.vorpart"), Read(Ws("piston.vorpart")) + " "), S_OK);
  std::string before = DumpIndex();
  std::set<std::string> stored = StoredFiles();
  int step = 1;
  // Each round fails the check-in one checkpoint later, until the armed step lies beyond the last
  // one and the check-in succeeds. With five checkpoints, steps 1 to 5 fail and step 6 ends the
  // loop.
  for (;; ++step) {
    SCOPED_TRACE("fault at checkpoint " + std::to_string(step));
    VORVaultFaults::Arm(step);
    HRESULT hr = CheckIn("assembly.vorproduct");
    if (SUCCEEDED(hr)) break;
    // Shows that the armed fault caused the failure, not some other refusal.
    EXPECT_FALSE(VORVaultFaults::FailedStep().empty());
    EXPECT_NE(VORLumEngineLastReport().error, "");
    // Fatal on a difference, because the next round starts from this state and compares with the
    // same snapshot.
    ASSERT_EQ(DumpIndex(), before);
    ASSERT_EQ(StoredFiles(), stored);
    // Bounds the loop in case the check-in never succeeds.
    ASSERT_LT(step, 100);
  }
  // The last armed step was never reached, so it is cleared before it can hit a later operation.
  VORVaultFaults::Disarm();
  // A step above 3 means at least three rounds failed first.
  EXPECT_GT(step, 3); // the check-in passed several checkpoints
  EXPECT_EQ(LatestRevision("piston.vorpart"), 2);
  // The check-in covers the whole assembly, yet the store grows by one file: unchanged files are
  // not stored again.
  EXPECT_EQ(StoredFiles().size(), stored.size() + 1);
}

// Every file of the workspace: its bytes, time and permissions.
std::map<std::string, std::string> WorkspaceFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    VORFileStatus status;
    VORFileStat(entry.path().string(), &status);
    // Joins time, permissions as a decimal number (octal 0444 reads 292) and content into one
    // value, so a single map comparison covers them all. A file put back with the right bytes but
    // a new time counts as different.
    files[entry.path().string()] = std::to_string(status.modifiedNs) + " " +
                                   std::to_string(static_cast<int>(entry.status().permissions())) +
                                   " " + VaultTest::Read(entry.path().string());
  }
  return files;
}

// A check-in that fails after the session saved its documents and remade
// their previews puts the workspace back as it was, and the session holds the
// edits again; whichever step fails.
TEST_P(LumEngineTest, AFailedCheckInLeavesTheWorkspaceAsItWas) {
  // Starting from the drawing stores the files it leads to as well, which the check-outs below
  // need: an item not in the vault cannot be checked out.
  ASSERT_EQ(CheckIn("assembly.vordrawing"), S_OK) << VORLumEngineLastReport().error;
  // The products are checked out along with the piston because its edits make them need saving;
  // left checked in, they would have the check-in refused before any fault was reached.
  for (const char* name : {"piston.vorpart", "crankshaft.vorproduct", "assembly.vorproduct"})
    ASSERT_EQ(CheckOut(name), S_OK) << name << ": " << VORLumEngineLastReport().error;
  VORDocument* piston = LoadedDocument(Ws("piston.vorpart"));
  ASSERT_NE(piston, nullptr);
  piston->SetDirty();
  VORDocument* assembly = LoadedDocument(Ws("assembly.vorproduct"));
  // Only the piston was edited; the assembly is dirty because of what it points at. This is the
  // state a failed check-in has to bring back.
  ASSERT_EQ(assembly->GetDirtyStatus(), VOROmbDocDirtyThroughLinks);
  const std::string folder = Ws("");
  const std::map<std::string, std::string> before = WorkspaceFiles(folder);
  int step = 1;
  // Becomes true once a failed round reports a saved file. Without such a round the comparisons
  // would prove nothing about putting saved files back.
  bool saved = false;
  for (;; ++step) {
    SCOPED_TRACE("fault at checkpoint " + std::to_string(step));
    VORVaultFaults::Arm(step);
    HRESULT hr = CheckIn("assembly.vorproduct");
    if (SUCCEEDED(hr)) break;
    for (const VORLumEngineLine& line : VORLumEngineLastReport().lines)
      saved = saved || line.action == "saved";
    // Compared as a bool so that a failure prints the engine's error and not the contents of every
    // file.
    ASSERT_EQ(WorkspaceFiles(folder) == before, true) << VORLumEngineLastReport().error;
    // Saving clears these states, so they must be set again. The pointers were taken before the
    // loop: the session has to keep the same documents loaded through each failure.
    EXPECT_EQ(piston->GetDirtyStatus(), VOROmbDocModified);
    EXPECT_EQ(piston->IsModifiedInMemory(), 1);
    EXPECT_EQ(assembly->GetDirtyStatus(), VOROmbDocDirtyThroughLinks);
    ASSERT_LT(step, 100);
  }
  VORVaultFaults::Disarm();
  EXPECT_TRUE(saved) << "some failures came after the session saved";
  EXPECT_EQ(LatestRevision("piston.vorpart"), 2);
  EXPECT_EQ(piston->GetDirtyStatus(), VOROmbDocNotModified);
  // After the success the workspace must differ, which also shows that the comparison used in the
  // loop can see a check-in's effects.
  EXPECT_NE(WorkspaceFiles(folder), before);
}

// Runs every TEST_P above once for each value of VaultKinds(), with VaultKindName supplying the
// suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Indexes, LumEngineTest, VaultKinds(), VaultKindName);

} // namespace
