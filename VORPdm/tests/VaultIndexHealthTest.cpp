// A vault folder as a damaged disk, a careless copy or a read-only mount
// leaves it: damage is found before a change writes into it, a lost index
// beside a full store is never taken for a new vault, and reading never makes
// or changes anything.
#include "VaultTestSupport.h"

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
    std::unique_ptr<VORVault> vault;
    std::string error;
    if (SUCCEEDED(VORVault::Open(Folder().string(), vault, error))) {
      VORVault::SetCurrent(std::move(vault));
      EXPECT_EQ(CheckOut("piston.vorpart"), E_FAIL);
      error = VORLumEngineLastReport().error;
      EXPECT_NE(error.find("nothing was changed"), std::string::npos) << error;
      ++foundBeforeTheChange;
      VORVault::SetCurrent(nullptr);
    }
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

} // namespace
