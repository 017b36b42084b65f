// The vault index at scale: lookups through indexes, statements kept for the
// session, what items see of the index after each operation.
#include "VaultTestSupport.h"

#include "VORPdmVault.h"
#include "VORVaultMaintenance.h"
#include "VORWorkspace.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

class VaultIndexTest : public VaultTest {};

// What SQLite plans for a statement: one line per step.
std::vector<std::string> PlanOf(sqlite3* db, const std::string& sql) {
  std::vector<std::string> steps;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &stmt, nullptr) !=
      SQLITE_OK) {
    steps.push_back(std::string("cannot be planned: ") + sqlite3_errmsg(db));
    return steps;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW)
    steps.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
  sqlite3_finalize(stmt);
  return steps;
}

// Every lookup an operation makes finds its rows through an index, also in a
// vault made before the index by item existed (it is added when the vault
// opens).
TEST_F(VaultIndexTest, LookupsNeverReadAWholeTable) {
  const std::string file = (Root() / "vault" / "index.sqlite").string();
  OpenVault();
  VORVault::SetCurrent(nullptr);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP INDEX workspace_files_by_item", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  OpenVault();

  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const std::vector<std::string> lookups = VORSqliteVaultIndexLookups();
  ASSERT_GE(lookups.size(), 10u);
  for (const std::string& sql : lookups) {
    std::vector<std::string> steps = PlanOf(db, sql);
    EXPECT_FALSE(steps.empty()) << sql;
    for (const std::string& step : steps) {
      EXPECT_EQ(step.rfind("SCAN", 0), std::string::npos) << sql << "\n  " << step;
      EXPECT_EQ(step.find("TEMP B-TREE"), std::string::npos) << sql << "\n  " << step;
      EXPECT_EQ(step.find("cannot be planned"), std::string::npos) << sql << "\n  " << step;
    }
  }
  sqlite3_close(db);
}

// The item list's search (three characters or more) and its order by the
// latest revision's time read their own indexes: the trigrams, or the times
// walked in order (also when a search most items match is walked so); no statement reads the items or the revisions whole, in
// an index made now or in one written before those indexes existed.
TEST_F(VaultIndexTest, TheItemListsSearchAndTimeOrderReadTheirIndexes) {
  const std::string file = (Root() / "vault" / "index.sqlite").string();
  OpenVault();
  VORVault::SetCurrent(nullptr);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE latest_revisions; DROP TABLE items_text", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  OpenVault();

  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const std::vector<std::string> lookups = VORSqliteVaultIndexListLookups();
  ASSERT_EQ(lookups.size(), 15u);
  for (const std::string& sql : lookups) {
    std::vector<std::string> steps = PlanOf(db, sql);
    bool throughTheirIndex = false;
    for (const std::string& step : steps) {
      SCOPED_TRACE(sql + "\n  " + step);
      EXPECT_EQ(step.find("cannot be planned"), std::string::npos);
      // The trigram table looked up by its MATCH, or the times walked in
      // order; the page of ids found is read whole, nothing else is.
      const bool trigrams = step.rfind("SCAN t VIRTUAL TABLE INDEX", 0) == 0 &&
                            step.find(":M") != std::string::npos;
      const bool times = step.rfind("SCAN l USING ", 0) == 0 &&
                         step.find("INDEX latest_revisions_by_time") != std::string::npos;
      throughTheirIndex = throughTheirIndex || trigrams || times;
      if (step.rfind("SCAN", 0) == 0 && !trigrams && !times) {
        EXPECT_EQ(step, "SCAN page");
      }
    }
    EXPECT_TRUE(throughTheirIndex) << sql;
  }
  sqlite3_close(db);
}

// A kept statement in use is not handed out again: a history read inside
// the reading of the same history gets a statement of its own, and both
// read every revision.
TEST_F(VaultIndexTest, AStatementInUseIsNotTakenTwice) {
  OpenVault();
  VORIVaultIndex& index = Vault().Index();
  ASSERT_EQ(index.Begin(), S_OK);
  VORVaultItem item;
  item.partNumber = "bracket";
  item.fileType = "VORPart";
  ASSERT_EQ(index.SaveItem(item), S_OK);
  for (int number = 1; number <= 3; ++number) {
    VORVaultRevision revision;
    revision.itemId = item.id;
    revision.number = number;
    revision.fileName = "bracket.vorpart";
    revision.hash = std::string(64, static_cast<char>('0' + number));
    revision.author = "alice";
    ASSERT_EQ(index.AddRevision(revision), S_OK) << index.LastError();
  }
  ASSERT_EQ(index.Commit(), S_OK);
  std::string seen;
  ASSERT_EQ(index.EachRevision(item.id,
                               [&](const VORVaultRevision& outer) {
                                 seen += std::to_string(outer.number) + ":";
                                 return index.EachRevision(item.id, [&](const VORVaultRevision& r) {
                                   seen += std::to_string(r.number);
                                   return S_OK;
                                 });
                               }),
            S_OK)
      << index.LastError();
  EXPECT_EQ(seen, "3:3212:3211:321");
  // Both statements went back: the same answers once more.
  std::vector<VORVaultRevision> revisions;
  ASSERT_EQ(index.Revisions(item.id, revisions), S_OK);
  EXPECT_EQ(revisions.size(), 3u);
}

// Items read their PDM state from the index, file by file, and see each
// operation's change at once, also for a file that the vault did not know
// when it was first asked.
TEST_F(VaultIndexTest, ItemsSeeEachOperationsChange) {
  CopyExample();
  OpenVault();
  Open("assembly.vorproduct");
  const std::string piston = Ws("piston.vorpart");
  EXPECT_EQ(VORPdmVault::Find(piston), nullptr);
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  const VORPdmVaultEntry* entry = VORPdmVault::Find(piston);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->state, VORVaultStateCheckedIn);
  EXPECT_EQ(entry->name, "piston");
  EXPECT_EQ(entry->uuid, "8d116ece-1738-47d9-bd9c-172411e20b8f");
  ASSERT_EQ(CheckOut("piston.vorpart"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_NE(VORPdmVault::Find(piston), nullptr);
  EXPECT_EQ(VORPdmVault::Find(piston)->state, VORVaultStateCheckedOut);
  // The vault dropped: nothing is known any more.
  VORVault::SetCurrent(nullptr);
  EXPECT_EQ(VORPdmVault::Find(piston), nullptr);
}

} // namespace

namespace {

class VaultMaintenanceTest : public VaultTest {};

// gc never removes what a change under way has stored and not yet named: it
// waits for the change, and afterwards the file is named.
TEST_F(VaultMaintenanceTest, GcWaitsForAChangeThatStoredAFile) {
  OpenVault();
  std::unique_ptr<VORVault> other;
  std::string error;
  ASSERT_EQ(VORVault::Open((Workspace() / "vault").string(), other, error, nullptr, 200), S_OK)
      << error;
  VORIVaultIndex& index = Vault().Index();
  ASSERT_EQ(index.Begin(), S_OK);
  std::string hash;
  ASSERT_EQ(Vault().Store().Put("bytes of a revision", hash, &error), S_OK) << error;
  VORVaultCollection collection;
  EXPECT_EQ(VORVaultCollect(*other, false, collection, error), E_FAIL);
  EXPECT_NE(error.find("busy"), std::string::npos) << error;
  EXPECT_TRUE(Vault().Store().Has(hash));

  VORVaultItem item;
  item.partNumber = "bracket";
  item.fileType = "VORPart";
  ASSERT_EQ(index.SaveItem(item), S_OK);
  VORVaultRevision revision;
  revision.itemId = item.id;
  revision.number = 1;
  revision.fileName = "bracket.vorpart";
  revision.hash = hash;
  revision.author = "alice";
  ASSERT_EQ(index.AddRevision(revision), S_OK);
  ASSERT_EQ(index.Commit(), S_OK);
  ASSERT_EQ(VORVaultCollect(*other, false, collection, error), S_OK) << error;
  EXPECT_TRUE(collection.removed.empty());
  EXPECT_TRUE(Vault().Store().Has(hash));
  VORVaultCheck check;
  EXPECT_EQ(VORVaultVerify(*other, check, error), S_OK) << error;
  EXPECT_EQ(check.rows, 1);
}

// An archive read back gives the same rows; one that names a stored file it
// does not hold leaves the new vault as it was.
TEST_F(VaultMaintenanceTest, ArchiveRoundTripAndARefusedImport) {
  CopyExample();
  OpenVault();
  Open("assembly.vorproduct");
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  const std::string archive = (Workspace() / "vault.tar").string();
  VORVaultArchiveCount written, read;
  std::string error;
  ASSERT_EQ(VORVaultExport(Vault(), archive, written, error), S_OK) << error;
  EXPECT_EQ(written.items, 8);
  const std::string before = DumpIndex();

  StartCase("copy");
  OpenVault();
  ASSERT_EQ(VORVaultImportArchive(Vault(), archive, read, error), S_OK) << error;
  EXPECT_EQ(read.items, written.items);
  EXPECT_EQ(read.stored, written.stored);
  EXPECT_EQ(DumpIndex(), before);

  // The archive cut after its index: the stored files are missing.
  std::string bytes = Read(archive);
  std::size_t index = bytes.find("store/");
  ASSERT_NE(index, std::string::npos);
  ASSERT_EQ(VORWriteFileAtomic((Workspace() / "cut.tar").string(),
                               bytes.substr(0, index) + std::string(1024, '\0')),
            S_OK);
  StartCase("cut");
  OpenVault();
  const std::string empty = DumpIndex();
  EXPECT_EQ(VORVaultImportArchive(Vault(), (Workspace() / "cut.tar").string(), read, error),
            E_FAIL);
  EXPECT_NE(error.find("named by a row but missing"), std::string::npos) << error;
  EXPECT_EQ(DumpIndex(), empty);
  EXPECT_TRUE(StoredFiles().empty());

  // A header claiming a member of 8 GiB (its check sum right): refused by its
  // size, before anything is allocated for it.
  std::string forged = bytes;
  std::memcpy(&forged[124], "77777777777", 11);
  std::memset(&forged[148], ' ', 8);
  unsigned sum = 0;
  for (std::size_t i = 0; i < 512; ++i)
    sum += static_cast<unsigned char>(forged[i]);
  std::snprintf(&forged[148], 8, "%06o", sum);
  forged[155] = ' ';
  ASSERT_EQ(VORWriteFileAtomic((Workspace() / "forged.tar").string(), forged), S_OK);
  EXPECT_EQ(VORVaultImportArchive(Vault(), (Workspace() / "forged.tar").string(), read, error),
            E_FAIL);
  EXPECT_NE(error.find("larger than a vault holds"), std::string::npos) << error;
  EXPECT_EQ(DumpIndex(), empty);
}

} // namespace

namespace {

class CheckInPreviewTest : public VaultTest {};

// A product whose picture cannot be made (a part placed past the picture's
// reach) goes in without it: the report says why, the revision keeps the
// reason; with previews required the check-in is refused and nothing changes.
TEST_F(CheckInPreviewTest, APreviewThatCannotBeMadeIsLeftOutOrRefusesWhenRequired) {
  for (bool required : {false, true}) {
    SCOPED_TRACE(required ? "required" : "not required");
    StartCase(required ? "required" : "left-out");
    std::filesystem::create_directories(Root() / "ws");
    VORWorkspace ws(Root() / "ws");
    ws.Part("block", {{"geometry", {{"shapes", {{{"shape", "box"}, {"size", {1, 1, 1}}}}}}}});
    ws.Product("far", {VORWorkspace::Instance("F.1", "block.vorpart",
                                              VORWorkspace::Translation(0, 0, 1e300))});
    // An old picture beside it shows something else: never stored for it.
    WriteFile((Root() / "ws" / "far.vorproduct.png").lexically_relative(Workspace()).string(),
              "old picture");
    std::filesystem::last_write_time(Root() / "ws" / "far.vorproduct.png",
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::hours(24));
    OpenVault();
    Open("far.vorproduct");
    VORLumEngineSetRequirePreviews(required);
    const std::string before = DumpIndex();
    HRESULT hr = CheckIn("far.vorproduct");
    const VORLumEngineReport& report = VORLumEngineLastReport();
    const std::string why = "placed farther than 1e12 mm from the origin";
    if (required) {
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_NE(report.error.find("its png preview cannot be made"), std::string::npos)
          << report.error;
      EXPECT_NE(report.error.find(why), std::string::npos) << report.error;
      EXPECT_EQ(DumpIndex(), before);
      EXPECT_TRUE(StoredFiles().empty());
      continue;
    }
    ASSERT_EQ(hr, S_OK) << report.error;
    bool said = false;
    for (const VORLumEngineLine& line : report.lines)
      said = said || (line.action == "no preview" && line.path == Ws("far.vorproduct") &&
                      line.detail.find(why) != std::string::npos);
    EXPECT_TRUE(said);
    std::vector<VORVaultRevision> revisions;
    ASSERT_EQ(Vault().Index().Revisions(ItemOf("far.vorproduct").id, revisions), S_OK);
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(revisions[0].comment.rfind("no png preview: ", 0), 0u) << revisions[0].comment;
    EXPECT_NE(revisions[0].comment.find(why), std::string::npos) << revisions[0].comment;
    std::vector<VORVaultPreview> previews;
    ASSERT_EQ(Vault().Index().Previews(revisions[0].itemId, 1, previews), S_OK);
    EXPECT_TRUE(previews.empty());
    // The part's own picture is made and kept.
    EXPECT_EQ(LatestRevision("block.vorpart"), 1);
    ASSERT_EQ(Vault().Index().Previews(ItemOf("block.vorpart").id, 1, previews), S_OK);
    EXPECT_EQ(previews.size(), 1u);
  }
}

} // namespace
