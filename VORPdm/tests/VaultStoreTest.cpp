// The stored files and the index of a vault on their own.
#include "VaultTestSupport.h"

#include <sys/stat.h>
#include <thread>

namespace {

TEST(Sha256Test, KnownDigests) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VORSha256Hex(c.input), c.digest) << c.input.size() << " bytes";
}

// The same digests fed piece by piece (pieces across block boundaries), and
// read from files larger than the read buffer.
TEST_F(VORTest, Sha256StreamsPiecesAndFiles) {
  const std::string big = std::string(3 << 20, 'a') + "tail";
  const std::string digest = VORSha256Hex(big);
  VORSha256 sha;
  for (std::size_t at = 0, piece = 1; at < big.size(); at += piece, piece = piece * 7 % 100003 + 1)
    sha.Update(big.data() + at, std::min(piece, big.size() - at));
  EXPECT_EQ(sha.HexDigest(), digest);
  EXPECT_EQ(sha.HexDigest(), VORSha256Hex("")); // starts again once read

  WriteFile("big.bin", big);
  std::string hex;
  long long size = 0;
  ASSERT_EQ(VORSha256File((Workspace() / "big.bin").string(), hex, &size), S_OK);
  EXPECT_EQ(hex, digest);
  EXPECT_EQ(size, static_cast<long long>(big.size()));
  std::string error;
  EXPECT_EQ(VORSha256File((Workspace() / "none").string(), hex, nullptr, &error), E_FAIL);
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

class VaultStoreTest : public VaultTest {};

TEST_F(VaultStoreTest, SameContentIsStoredOnceAndDamageIsFound) {
  VORVaultStore store((Workspace() / "store").string());
  std::string first, second, error;
  ASSERT_EQ(store.Put("content", first, &error), S_OK) << error;
  ASSERT_EQ(store.Put("content", second, &error), S_FALSE);
  EXPECT_EQ(first, second);
  std::string bytes;
  ASSERT_EQ(store.Get(first, bytes, &error), S_OK) << error;
  EXPECT_EQ(bytes, "content");

  WriteFile("store/" + first.substr(0, 2) + "/" + first, "tampered");
  EXPECT_EQ(store.Get(first, bytes, &error), E_FAIL);
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

// What stands where a stored file should be: damage and links are mended by
// storing the bytes again, anything else is refused by name, and nothing is
// written outside the store.
TEST_F(VaultStoreTest, ReplacedStoredFilesAreFoundAndMendedOrRefused) {
  namespace fs = std::filesystem;
  const std::string content = "revision bytes";
  const std::string hash = VORSha256Hex(content);
  struct Case {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& outside)> plant;
    bool mended;       // Put stores the bytes again, Get serves them
    const char* error; // else Put's error names this
  };
  const std::vector<Case> cases = {
      {"damaged, same size",
       [](const fs::path& file, const fs::path&) {
         std::string bytes = VaultTest::Read(file.string());
         bytes[0] ^= 1;
         VORWriteFileAtomic(file.string(), bytes);
       },
       true, ""},
      {"link to a copy outside",
       [&](const fs::path& file, const fs::path& outside) {
         VORWriteFileAtomic(outside.string(), content);
         fs::remove(file);
         fs::create_symlink(outside, file);
       },
       true, ""},
      {"dangling link",
       [](const fs::path& file, const fs::path& outside) {
         fs::remove(file);
         fs::create_symlink(outside / "none", file);
       },
       true, ""},
      {"folder",
       [](const fs::path& file, const fs::path&) {
         fs::remove(file);
         fs::create_directory(file);
       },
       false, "a folder"},
      {"FIFO",
       [](const fs::path& file, const fs::path&) {
         fs::remove(file);
         ::mkfifo(file.c_str(), 0644);
       },
       false, "not a regular file"},
      {"its store folder a link",
       [](const fs::path& file, const fs::path& outside) {
         fs::remove_all(file.parent_path());
         fs::create_directories(outside);
         fs::create_symlink(outside, file.parent_path());
       },
       false, "is a symbolic link, not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path root = Workspace() / std::to_string(&c - cases.data());
    VORVaultStore store((root / "store").string());
    std::string stored, error, bytes;
    ASSERT_EQ(store.Put(content, stored, &error), S_OK) << error;
    fs::path file = store.PathOf(hash);
    fs::path outside = root / "outside";
    c.plant(file, outside);
    if (fs::is_symlink(file)) {
      EXPECT_EQ(store.Get(hash, bytes, &error), E_FAIL); // never served through a link
      EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    }
    std::string again;
    HRESULT hr = store.Put(content, again, &error);
    if (c.mended) {
      EXPECT_EQ(hr, S_FALSE) << error; // other revisions name it: not new
      EXPECT_FALSE(fs::is_symlink(file));
      ASSERT_EQ(store.Get(hash, bytes, &error), S_OK) << error;
      EXPECT_EQ(bytes, content);
    } else {
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_FALSE(fs::exists(outside / hash));
    }
  }
}

// Contents are stored compressed when that is smaller and read back as they
// were, whatever they look like; a stored file of an older vault (its bytes
// as they are) reads as before; damage to either form is found.
TEST_F(VaultStoreTest, StoredFilesAreCompressedAndEveryFormReadsBack) {
  namespace fs = std::filesystem;
  VORVaultStore store((Workspace() / "store").string());
  const std::string frameMagic("\x28\xb5\x2f\xfd", 4);
  std::string random;
  for (unsigned x = 1; random.size() < 4096; x = x * 1103515245u + 12345u)
    random += static_cast<char>(x >> 24);
  struct Case {
    const char* name;
    std::string content;
    bool smaller; // stored in fewer bytes than the content
  };
  const std::vector<Case> cases = {
      {"text that compresses", std::string(20000, 'x') + "{\"a\": 1}", true},
      {"incompressible bytes", random, false},
      {"bytes that start like a frame", frameMagic + "not a frame at all", false},
      {"a frame stored as content", frameMagic + std::string(12, '\0'), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string hash, bytes, error;
    ASSERT_TRUE(SUCCEEDED(store.Put(c.content, hash, &error))) << error;
    EXPECT_EQ(hash, VORSha256Hex(c.content));
    const std::string file = store.FileOf(hash);
    const auto size = fs::file_size(file);
    EXPECT_EQ(size < c.content.size(), c.smaller) << size;
    // Only a file that holds the content as it is may be copied as it is
    // (one that starts like a frame is not taken for it).
    EXPECT_EQ(store.PathOf(hash).empty(),
              Read(file) != c.content || c.content.rfind(frameMagic, 0) == 0);
    ASSERT_EQ(store.Get(hash, bytes, &error), S_OK) << error;
    EXPECT_EQ(bytes, c.content);
    EXPECT_EQ(store.Put(c.content, hash, &error), S_FALSE);

    // A byte changed: damaged, and storing the content again mends it.
    if (c.content.empty()) continue;
    std::string stored = Read(file);
    stored[stored.size() / 2] ^= 0x20;
    ASSERT_EQ(VORWriteFileAtomic(file, stored), S_OK);
    EXPECT_EQ(store.Get(hash, bytes, &error), E_FAIL);
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    EXPECT_EQ(store.Put(c.content, hash, &error), S_FALSE);
    ASSERT_EQ(store.Get(hash, bytes, &error), S_OK) << error;
    EXPECT_EQ(bytes, c.content);
  }
  // An older vault's stored file: the content itself, compressible or not.
  const std::string old = std::string(5000, 'y');
  const std::string hash = VORSha256Hex(old);
  WriteFile("store/" + hash.substr(0, 2) + "/" + hash, old);
  std::string bytes, error, again;
  ASSERT_EQ(store.Get(hash, bytes, &error), S_OK) << error;
  EXPECT_EQ(bytes, old);
  EXPECT_EQ(store.PathOf(hash), store.FileOf(hash));
  EXPECT_EQ(store.Put(old, again, &error), S_FALSE);
}

// Names that the index might hold never make paths outside the store.
TEST_F(VaultStoreTest, OnlyHashesNameStoredFiles) {
  VORVaultStore store((Workspace() / "store").string());
  std::string bytes, error;
  for (const char* name : {"../../etc/passwd", "", "ABCDEF", "/tmp/x",
                           "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b85/"}) {
    EXPECT_EQ(store.PathOf(name), "") << name;
    EXPECT_EQ(store.Get(name, bytes, &error), E_INVALIDARG) << name;
  }
}

// Two runs on one vault: the second waits for the first, and gives up with a
// clear error after its busy timeout.
TEST_F(VaultStoreTest, SecondWriterWaitsForTheFirst) {
  OpenVault();
  std::unique_ptr<VORVault> other;
  std::string error;
  ASSERT_EQ(VORVault::Open((Workspace() / "vault").string(), other, error, nullptr, 200), S_OK)
      << error;
  ASSERT_EQ(Vault().Index().Begin(), S_OK);
  EXPECT_EQ(other->Index().Begin(), E_FAIL);
  EXPECT_NE(other->Index().LastError().find("busy"), std::string::npos)
      << other->Index().LastError();
  // Released within the other's timeout: the other gets the vault.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Vault().Index().Commit();
  });
  EXPECT_EQ(other->Index().Begin(), S_OK) << other->Index().LastError();
  release.join();
  other->Index().Rollback();
}

// A history is handed over newest first, one revision at a time, and a
// number past int in a forged index never reads as a meaningful state or
// revision.
TEST_F(VaultStoreTest, RevisionsStreamNewestFirstAndForgedNumbersReadAsNone) {
  OpenVault();
  VORIVaultIndex& index = Vault().Index();
  ASSERT_EQ(index.Begin(), S_OK);
  VORVaultItem item;
  item.partNumber = "PRT-1";
  item.fileType = "VORPart";
  ASSERT_EQ(index.SaveItem(item), S_OK) << index.LastError();
  for (int n = 1; n <= 3000; ++n) {
    VORVaultRevision r;
    r.itemId = item.id;
    r.number = n;
    r.fileName = "a.vorpart";
    r.hash = std::string(64, 'a');
    ASSERT_EQ(index.AddRevision(r), S_OK) << index.LastError();
  }
  ASSERT_EQ(index.Commit(), S_OK) << index.LastError();
  int expected = 3000;
  int seen = 0;
  EXPECT_EQ(index.EachRevision(item.id,
                               [&](const VORVaultRevision& r) -> HRESULT {
                                 EXPECT_EQ(r.number, expected--);
                                 return ++seen == 10 ? E_INVALIDARG : S_OK;
                               }),
            E_INVALIDARG);
  EXPECT_EQ(seen, 10);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((Workspace() / "vault" / "index.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  // 2^32 + 1 and 2^32 + 3 wrap round to 1 (checked in) and 3 as int.
  ASSERT_EQ(sqlite3_exec(db,
                         "UPDATE items SET state = 4294967297; "
                         "UPDATE revisions SET number = 4294967299 WHERE number = 1",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  VORVaultItem read;
  ASSERT_EQ(index.FindItemById(item.id, read), S_OK);
  EXPECT_LT(read.state, 0);
  std::vector<VORVaultRevision> revisions;
  ASSERT_EQ(index.Revisions(item.id, revisions), S_OK);
  EXPECT_EQ(std::count_if(revisions.begin(), revisions.end(),
                          [](const VORVaultRevision& r) { return r.number == 3; }),
            1);
}

// Runs that open a new vault at once all get it: the first sets the index up,
// the others wait for it instead of failing with "database is locked".
TEST_F(VaultStoreTest, RunsOpeningANewVaultAtOnceAllGetIt) {
  for (int round = 0; round < 15; ++round) {
    std::string file = (Workspace() / ("index" + std::to_string(round) + ".sqlite")).string();
    std::vector<std::string> errors(6);
    std::vector<std::thread> runs;
    for (std::string& error : errors)
      runs.emplace_back([&file, &error] {
        std::unique_ptr<VORIVaultIndex> index;
        if (FAILED(VOROpenSqliteVaultIndex(file, 10000, index, error))) return;
        if (FAILED(index->Begin()) || FAILED(index->SetMeta("run", "x")) || FAILED(index->Commit()))
          error = index->LastError();
      });
    for (std::thread& run : runs)
      run.join();
    for (const std::string& error : errors)
      EXPECT_EQ(error, "") << "round " << round;
  }
}

// An index that cannot be read is refused by name and left byte for byte as
// it was: not SQLite, cut short, or of a later schema (whose journal mode is
// not switched either).
TEST_F(VaultStoreTest, UnreadableIndexIsRefusedAndLeftAsItWas) {
  std::string good = (Workspace() / "good.sqlite").string();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(good.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                           "INSERT INTO meta VALUES ('schema', '2');"
                           "CREATE TABLE t (x); INSERT INTO t VALUES (zeroblob(20000));",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  std::string later = Read(good);
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"text", "hello, not a database\n", "not a vault index"},
      {"cut short", later.substr(0, 3000), "not a vault index"},
      {"later schema", later, "index of schema 2, this tool reads schema 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = (Workspace() / (std::string(c.name) + ".sqlite")).string();
    ASSERT_EQ(VORWriteFileAtomic(file, c.bytes), S_OK);
    std::unique_ptr<VORIVaultIndex> index;
    std::string error;
    EXPECT_EQ(VOROpenSqliteVaultIndex(file, 200, index, error), E_FAIL);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_TRUE(Read(file) == c.bytes) << "the file changed";
    EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
  }
}

// Something other than a file where the index should be is refused by name,
// without blocking, and a link never makes the index somewhere else.
TEST_F(VaultStoreTest, IndexThatIsNotAFileIsRefused) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const fs::path& index, const fs::path& outside)> plant;
    const char* error;
  };
  const Case cases[] = {
      {"FIFO", [](const fs::path& index, const fs::path&) { ::mkfifo(index.c_str(), 0644); },
       "not a regular file"},
      {"folder", [](const fs::path& index, const fs::path&) { fs::create_directory(index); },
       "a folder"},
      {"link",
       [](const fs::path& index, const fs::path& outside) { fs::create_symlink(outside, index); },
       "a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = Workspace() / c.name;
    fs::create_directories(folder);
    fs::path index = folder / "index.sqlite";
    fs::path outside = Workspace() / (std::string(c.name) + "-elsewhere.sqlite");
    c.plant(index, outside);
    std::unique_ptr<VORIVaultIndex> opened;
    std::string error;
    EXPECT_EQ(VOROpenSqliteVaultIndex(index.string(), 200, opened, error), E_FAIL);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_NE(error.find(index.string()), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(outside));
  }
}

TEST_F(VaultStoreTest, VaultFileIsImportedOnce) {
  std::filesystem::create_directories(Workspace() / "vault");
  WriteFile("ws/a.vorpart",
            R"({"format":1,"type":"VORPart","uuid":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"})");
  WriteFile("vault/vault.json", R"({"format":1,"files":[
      {"path":"../ws/a.vorpart","state":3,"name":"PRT-7"},
      {"path":"../ws/b.vorpart","state":1}]})");
  std::string message;
  OpenVault(&message);
  EXPECT_NE(message.find("imported"), std::string::npos) << message;
  EXPECT_NE(message.find("2 items"), std::string::npos) << message;
  VORVaultItem a = ItemOf("a.vorpart");
  EXPECT_EQ(a.partNumber, "PRT-7");
  EXPECT_EQ(a.state, VORVaultStateReleased);
  EXPECT_EQ(a.uuid, "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
  EXPECT_EQ(a.fileType, "VORPart");
  EXPECT_EQ(ItemOf("b.vorpart").partNumber, "b"); // no name: the file's
  std::string before = DumpIndex();

  VORVault::SetCurrent(nullptr);
  message.clear();
  OpenVault(&message);
  EXPECT_EQ(message, "");
  EXPECT_EQ(DumpIndex(), before);
}

TEST_F(VaultStoreTest, BadVaultFileLeavesTheIndexEmpty) {
  std::filesystem::create_directories(Workspace() / "vault");
  WriteFile("vault/vault.json", R"({"format":1,"files":[{"path":"a.vorpart","state":"x"}]})");
  std::unique_ptr<VORVault> vault;
  std::string error;
  EXPECT_EQ(VORVault::Open((Workspace() / "vault").string(), vault, error), E_FAIL);
  EXPECT_NE(error.find("files[0].state"), std::string::npos) << error;
  EXPECT_EQ(DumpIndex().find("a.vorpart"), std::string::npos);
}

} // namespace
