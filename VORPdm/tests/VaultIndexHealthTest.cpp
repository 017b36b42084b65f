// A vault folder as a damaged disk, a careless copy or a read-only mount
// leaves it: damage is found before a change writes into it, a lost index
// beside a full store is never taken for a new vault, and reading never makes
// or changes anything.
#include "VaultTestSupport.h"

#include "VORVaultMaintenance.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class VaultIndexHealthTest : public VaultTest {
public:
  void SetUp() override {
    VaultTest::SetUp();
    CopyExample();
    OpenVault();
    Open("assembly.vorproduct");
    ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
    // Closed, so that the index is one file (no journal beside it).
    VORVault::SetCurrent(nullptr);
  }
  void TearDown() override {
    VORResetEnv("VOR_VAULT_READ_ONLY");
    VaultTest::TearDown();
  }
  fs::path Folder() { return Root() / "vault"; }
  fs::path IndexFile() { return Folder() / "index.sqlite"; }
  // The folder's entries, less the journal files SQLite keeps beside an
  // index that it reads in a folder it may write.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder())) {
      std::string name = entry.path().filename().string();
      if (name != "index.sqlite-wal" && name != "index.sqlite-shm") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  fs::path RecordFile() { return Folder() / "index.sqlite.checked"; }
  // A vault whose index is damaged: when it opens at all, the collection of
  // stored files no row names (which goes by the rows) refuses it and removes
  // nothing, and so does a check-out, before either changes anything. False
  // when the opening refused it already; error holds the last refusal.
  bool RefusedBeforeAChange(std::string& error) {
    std::unique_ptr<VORVault> vault;
    if (FAILED(VORVault::Open(Folder().string(), vault, error))) return false;
    const std::size_t stored = StoreFileCount();
    VORVaultCollection collection;
    std::string collected;
    EXPECT_EQ(VORVaultCollect(*vault, false, collection, collected), E_FAIL);
    EXPECT_NE(collected.find("nothing was changed"), std::string::npos) << collected;
    EXPECT_EQ(StoreFileCount(), stored);
    vault.reset();
    if (FAILED(VORVault::Open(Folder().string(), vault, error))) {
      ADD_FAILURE() << "opened once, refused the second time: " << error;
      return false;
    }
    VORVault::SetCurrent(std::move(vault));
    EXPECT_EQ(CheckOut("piston.vorpart"), E_FAIL);
    error = VORLumEngineLastReport().error;
    EXPECT_NE(error.find("nothing was changed"), std::string::npos) << error;
    VORVault::SetCurrent(nullptr);
    return true;
  }
  std::size_t StoreFileCount() {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Folder() / "store"))
      count += entry.is_regular_file();
    return count;
  }
  // The whole checks a change of the vault in folder makes: it is opened,
  // piston checked out and in again, and closed.
  int ChecksOfAChange(const fs::path& folder) {
    const int before = VORSqliteVaultIndexChecksMade();
    std::unique_ptr<VORVault> vault;
    std::string error;
    EXPECT_EQ(VORVault::Open(folder.string(), vault, error), S_OK) << error;
    VORVault::SetCurrent(std::move(vault));
    EXPECT_EQ(CheckOut("piston.vorpart"), S_OK) << VORLumEngineLastReport().error;
    EXPECT_EQ(CheckIn("piston.vorpart"), S_OK) << VORLumEngineLastReport().error;
    VORVault::SetCurrent(nullptr);
    return VORSqliteVaultIndexChecksMade() - before;
  }
  // Sets the modification time of path to the one given (its change time
  // moves on all the same).
  static void SetModified(const fs::path& path, const timespec& modified) {
    timespec times[2] = {modified, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  static struct stat Stat(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
  }
};

// Each page of the index overwritten in turn: the vault is refused at its
// opening or before the check-out's change begins, in the index's words and
// naming it, and the damaged file is left byte for byte as it was.
TEST_F(VaultIndexHealthTest, ADamagedPageIsFoundBeforeAChangeIsWrittenIntoIt) {
  const std::string whole = Bytes(IndexFile());
  ASSERT_EQ(whole.size() % 4096, 0u);
  const std::size_t pages = whole.size() / 4096;
  ASSERT_GE(pages, 4u);
  int foundBeforeTheChange = 0;
  for (std::size_t page = 1; page < pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    std::string damaged = whole;
    for (std::size_t i = 0; i < 4096; ++i)
      damaged[page * 4096 + i] = static_cast<char>((i * 131 + page) & 0xff);
    WriteBytes(IndexFile(), damaged);
    std::string error;
    if (RefusedBeforeAChange(error)) ++foundBeforeTheChange;
    EXPECT_NE(error.find(IndexFile().string() + ": not a vault index, or a damaged one ("),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(Bytes(IndexFile()), damaged);
  }
  // Most pages hold rows, not the schema: those open and are found by the check.
  EXPECT_GT(foundBeforeTheChange, 0);
  WriteBytes(IndexFile(), whole);
  OpenVault();
  EXPECT_EQ(CheckOut("piston.vorpart"), S_OK) << VORLumEngineLastReport().error;
}

// An index emptied or removed beside a store that holds files is refused by
// every opening, naming the count; nothing is made in its place.
// An index that has lost the row naming its schema is not a new one to set
// up: opening it for a change refuses it, and writes nothing into it.
TEST_F(VaultIndexHealthTest, AnIndexThatNamesNoSchemaIsRefusedAsItIs) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(IndexFile().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM meta WHERE key = 'schema'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string before = Bytes(IndexFile());
  std::unique_ptr<VORVault> vault;
  std::string error;
  EXPECT_EQ(VORVault::Open(Folder().string(), vault, error), E_FAIL);
  EXPECT_NE(error.find(IndexFile().string() + ": not a vault index, or a damaged one (it names "
                                              "no schema)"),
            std::string::npos)
      << error;
  EXPECT_EQ(Bytes(IndexFile()), before);
}

TEST_F(VaultIndexHealthTest, ALostIndexBesideAFullStoreIsNeverANewVault) {
  const std::size_t stored = StoredFiles().size();
  ASSERT_GT(stored, 0u);
  const std::string words =
      "the index is missing or empty but the store holds " + std::to_string(stored) + " files";
  for (bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed" : "emptied");
    if (removed)
      fs::remove(IndexFile());
    else
      WriteBytes(IndexFile(), "");
    std::vector<std::string> before = Entries();
    std::unique_ptr<VORVault> vault;
    std::string error;
    EXPECT_EQ(VORVault::Open(Folder().string(), vault, error), E_FAIL);
    EXPECT_NE(error.find(words), std::string::npos) << error;
    EXPECT_EQ(VORVault::OpenForReading(Folder().string(), vault, error), E_FAIL);
    EXPECT_NE(error.find(words), std::string::npos) << error;
    EXPECT_EQ(Entries(), before);
  }
}

// Reading opens nothing new: a folder that is no vault stays empty; a vault
// whose folder cannot be written is read as it stands, and a change is
// refused naming the folder.
TEST_F(VaultIndexHealthTest, ReadingNeverMakesOrChangesAVault) {
  const fs::path other = Root() / "just-a-folder";
  fs::create_directories(other);
  std::unique_ptr<VORVault> vault;
  std::string error;
  EXPECT_EQ(VORVault::OpenForReading(other.string(), vault, error), E_INVALIDARG);
  EXPECT_NE(error.find("not a vault (no index.sqlite in it"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(other));
  // A FIFO is neither a folder nor a vault file: said so, never read.
  const fs::path fifo = Root() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(VORVault::OpenForReading(fifo.string(), vault, error), E_INVALIDARG);
  EXPECT_EQ(error,
            fifo.string() + ": neither a vault folder nor a vault file (not a regular file)");

  const std::string index = Bytes(IndexFile());
  const std::vector<std::string> before = Entries();
  auto readBack = [&] {
    std::unique_ptr<VORVault> reading;
    std::string why;
    ASSERT_EQ(VORVault::OpenForReading(Folder().string(), reading, why), S_OK) << why;
    VORVaultItem piston;
    EXPECT_EQ(reading->FindItem(Ws("piston.vorpart"), piston), S_OK);
    std::vector<VORVaultRevision> revisions;
    EXPECT_EQ(reading->Index().Revisions(piston.id, revisions), S_OK)
        << reading->Index().LastError();
    EXPECT_EQ(revisions.size(), 1u);
  };
  struct Case {
    const char* name;
    bool readOnly;
  };
  for (const Case& c : {Case{"writable folder", false}, Case{"read-only folder", true}}) {
    SCOPED_TRACE(c.name);
    if (c.readOnly) {
      VORSetEnv("VOR_VAULT_READ_ONLY", "1");
      // Where nothing can be made beside the index, it is read as it stands.
      for (const char* journal : {"index.sqlite-wal", "index.sqlite-shm"})
        fs::remove(Folder() / journal);
    }
    readBack();
    if (c.readOnly) {
      EXPECT_FALSE(fs::exists(Folder() / "index.sqlite-shm"));
    }
    EXPECT_EQ(Bytes(IndexFile()), index);
    EXPECT_EQ(Entries(), before);
  }
  EXPECT_EQ(VORVault::Open(Folder().string(), vault, error), E_ACCESSDENIED);
  EXPECT_EQ(error, "the vault folder is read-only: " + Folder().string());

  // Mode bits stop whoever is not root: the same, without the variable.
  VORResetEnv("VOR_VAULT_READ_ONLY");
  if (::geteuid() != 0) {
    fs::permissions(Folder(), fs::perms::owner_write, fs::perm_options::remove);
    readBack();
    EXPECT_EQ(VORVault::Open(Folder().string(), vault, error), E_ACCESSDENIED);
    fs::permissions(Folder(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(Entries(), before);
  }
}

// A copy of a vault taken while a run had it open: the last change is in
// the journal beside the index, not in the index. In a read-only folder the
// copy is read with that change when the journal's index file came along,
// and refused, naming the journal, when it did not; never read without it.
TEST_F(VaultIndexHealthTest, AReadOnlyCopyIsReadWithWhatItsJournalHoldsOrRefused) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(IndexFile().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA wal_autocheckpoint=0; INSERT INTO items (part_number, file_type, "
                         "state, checked_out_at) VALUES ('extra', 'VORPart', 1, 0)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_GT(fs::file_size(Folder() / "index.sqlite-wal"), 0u);
  const fs::path withShm = Root() / "copy-with-shm", withoutShm = Root() / "copy-without-shm";
  for (const fs::path& copy : {withShm, withoutShm}) {
    fs::copy(Folder(), copy, fs::copy_options::recursive);
    if (copy == withoutShm) fs::remove(copy / "index.sqlite-shm");
  }
  sqlite3_close(db);
  VORSetEnv("VOR_VAULT_READ_ONLY", "1");

  std::unique_ptr<VORVault> vault;
  std::string error;
  ASSERT_EQ(VORVault::OpenForReading(withShm.string(), vault, error), S_OK) << error;
  VORVaultItem extra;
  EXPECT_EQ(vault->Index().FindItemByPartNumber("extra", extra), S_OK);
  vault.reset();

  const std::string wal = Bytes(withoutShm / "index.sqlite-wal");
  EXPECT_EQ(VORVault::OpenForReading(withoutShm.string(), vault, error), E_FAIL);
  EXPECT_EQ(error, (withoutShm / "index.sqlite").string() +
                       ": its journal (index.sqlite-wal) holds changes that are not in the index "
                       "yet, and the read-only folder cannot take the file needed to read them; "
                       "open the vault once where its folder can be written");
  EXPECT_FALSE(fs::exists(withoutShm / "index.sqlite-shm"));
  EXPECT_EQ(Bytes(withoutShm / "index.sqlite-wal"), wal);
}

// An index found sound, and written since only by this tool's changes, is
// not read through again; whatever else touches the index files or the
// record of them has the whole check made once more, and reading never
// writes the record.
TEST_F(VaultIndexHealthTest, AnIndexUnchangedSinceItWasFoundSoundIsNotCheckedAgain) {
  ASSERT_TRUE(fs::is_regular_file(RecordFile()));
  EXPECT_EQ(ChecksOfAChange(Folder()), 0);
  EXPECT_EQ(ChecksOfAChange(Folder()), 0);

  const std::string record = Bytes(RecordFile());
  const struct stat recordBefore = Stat(RecordFile());
  {
    std::unique_ptr<VORVault> reading;
    std::string error;
    ASSERT_EQ(VORVault::OpenForReading(Folder().string(), reading, error), S_OK) << error;
    VORVaultItem piston;
    EXPECT_EQ(reading->FindItem(Ws("piston.vorpart"), piston), S_OK);
  }
  EXPECT_EQ(Bytes(RecordFile()), record);
  EXPECT_EQ(Stat(RecordFile()).st_ino, recordBefore.st_ino);
  EXPECT_EQ(ChecksOfAChange(Folder()), 0);

  struct Case {
    const char* name;
    std::function<void()> touch;
  };
  const Case cases[] = {
      {"index times set back to what they were",
       [&] { SetModified(IndexFile(), Stat(IndexFile()).st_mtim); }},
      {"index rewritten with its own bytes", [&] { WriteBytes(IndexFile(), Bytes(IndexFile())); }},
      {"record removed", [&] { fs::remove(RecordFile()); }},
      {"record emptied", [&] { WriteBytes(RecordFile(), ""); }},
      {"record cut short",
       [&] {
         std::string cut = Bytes(RecordFile());
         WriteBytes(RecordFile(), cut.substr(0, cut.size() / 2));
       }},
      {"record made a folder",
       [&] {
         fs::remove(RecordFile());
         fs::create_directory(RecordFile());
       }},
      {"a log with content beside the index",
       [&] { WriteBytes(Folder() / "index.sqlite-wal", std::string(32, '\0')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.touch();
    EXPECT_EQ(ChecksOfAChange(Folder()), 1);
    if (fs::is_directory(RecordFile())) fs::remove(RecordFile());
    fs::remove(Folder() / "index.sqlite-wal");
    // Found sound and recorded again: the next change reads no page twice.
    ChecksOfAChange(Folder());
    EXPECT_EQ(ChecksOfAChange(Folder()), 0);
  }
}

// A page overwritten right after a change was recorded (same size, same
// file, within the clock's tick) is still found before the next change.
TEST_F(VaultIndexHealthTest, APageOverwrittenAfterARecordedChangeIsStillFound) {
  const std::string whole = Bytes(IndexFile());
  const std::size_t pages = whole.size() / 4096;
  int found = 0;
  for (std::size_t page = 1; page < pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    WriteBytes(IndexFile(), whole);
    ChecksOfAChange(Folder());
    // Written by this tool's change alone: recorded as sound.
    ASSERT_EQ(ChecksOfAChange(Folder()), 0);
    std::string damaged = Bytes(IndexFile());
    ASSERT_EQ(damaged.size(), whole.size());
    for (std::size_t i = 0; i < 4096; ++i)
      damaged[page * 4096 + i] = static_cast<char>((i * 131 + page) & 0xff);
    const struct stat before = Stat(IndexFile());
    {
      // In place, as a disc or a stray program would.
      std::fstream out(IndexFile(), std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(static_cast<std::streamoff>(page * 4096));
      out.write(damaged.data() + page * 4096, 4096);
    }
    ASSERT_EQ(Stat(IndexFile()).st_ino, before.st_ino);
    ASSERT_EQ(Stat(IndexFile()).st_size, before.st_size);
    std::string error;
    if (RefusedBeforeAChange(error)) ++found;
    EXPECT_NE(error.find("not a vault index, or a damaged one ("), std::string::npos) << error;
    EXPECT_EQ(Bytes(IndexFile()), damaged);
  }
  EXPECT_GT(found, 0);
}

// The record names the files it was taken of: a copy of the vault folder,
// or the index replaced by a copy of itself of the same size and times, is
// checked in full.
TEST_F(VaultIndexHealthTest, ARecordOfAnotherFileDoesNotSkipTheCheck) {
  ASSERT_EQ(ChecksOfAChange(Folder()), 0);
  const fs::path copy = Root() / "vault-copy";
  fs::copy(Folder(), copy, fs::copy_options::recursive);
  ASSERT_EQ(Bytes(copy / "index.sqlite.checked"), Bytes(RecordFile()));
  EXPECT_EQ(ChecksOfAChange(copy), 1);

  const struct stat original = Stat(IndexFile());
  const fs::path replacement = Folder() / "index.sqlite.new";
  fs::copy_file(IndexFile(), replacement);
  SetModified(replacement, original.st_mtim);
  fs::rename(replacement, IndexFile());
  ASSERT_EQ(Stat(IndexFile()).st_size, original.st_size);
  EXPECT_EQ(ChecksOfAChange(Folder()), 1);
}

} // namespace
