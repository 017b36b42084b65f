// A whole vault copied between a folder and a server, both ways, and the
// server vault's schema: what a copy keeps, what it refuses, what a schema
// it does not know does.
#include "VaultTestSupport.h"

#include "VORPgVault.h"
#include "VORVaultCopy.h"

#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;

class VaultCopyTest : public VaultTest {
public:
  void SetUp() override {
    VaultTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!_server.Make()) {
      if (!HasFailure()) GTEST_SKIP() << "no PostgreSQL server (VOR_PG_URI is not set)";
      return;
    }
    CopyExample();
    OpenVault(); // a folder: these tests are TEST_F
  }
  std::unique_ptr<VORVault> OpenAt(const std::string& location) {
    std::unique_ptr<VORVault> vault;
    std::string error;
    EXPECT_EQ(VORVault::Open(location, vault, error), S_OK) << error;
    return vault;
  }
  // What a vault holds, without its own numbering: every item with its
  // revisions, previews and workspace files, and the bytes of each stored
  // file, as text.
  static std::string Contents(VORVault& vault) {
    VORIVaultIndex& index = vault.Index();
    std::vector<VORVaultItem> items;
    EXPECT_EQ(index.Items(items), S_OK);
    std::map<long long, std::string> parts;
    for (const VORVaultItem& item : items)
      parts[item.id] = item.partNumber;
    std::string text;
    for (const VORVaultItem& item : items) {
      text += "item " + item.partNumber + "|" + item.uuid + "|" + item.fileType + "|" +
              std::to_string(item.state) + "|" + item.checkedOutBy + "|" +
              std::to_string(item.checkedOutAt) + "\n";
      std::vector<VORVaultRevision> revisions;
      EXPECT_EQ(index.Revisions(item.id, revisions), S_OK);
      for (const VORVaultRevision& r : revisions) {
        std::string bytes, error;
        EXPECT_EQ(vault.Store().Get(r.hash, bytes, &error), S_OK) << error;
        text += "  revision " + std::to_string(r.number) + "|" + r.fileName + "|" + r.hash + "|" +
                std::to_string(r.size) + "|" + r.author + "|" + std::to_string(r.createdAt) +
                "|" + r.comment + "|" + std::to_string(bytes.size()) + " bytes read\n";
        std::vector<VORVaultPreview> previews;
        EXPECT_EQ(index.Previews(item.id, r.number, previews), S_OK);
        for (const VORVaultPreview& p : previews) {
          EXPECT_EQ(vault.Store().Get(p.hash, bytes, &error), S_OK) << error;
          text += "    preview " + p.format + "|" + std::to_string(p.sheet) + "|" + p.fileName +
                  "|" + p.hash + "\n";
        }
        std::vector<VORVaultLink> links;
        EXPECT_EQ(index.LinksOf(item.id, r.number, links), S_OK);
        for (const VORVaultLink& l : links)
          text += "    link " + std::to_string(l.ordinal) + "|" + parts[l.childItemId] + "@" +
                  std::to_string(l.childRevision) + "|" + l.childFile + "|" + l.kind + "|" +
                  l.instanceName + "|" + std::to_string(l.quantity) + "|" + l.position + "\n";
      }
    }
    std::vector<VORVaultWorkspaceFile> files;
    EXPECT_EQ(index.WorkspaceFiles(files), S_OK);
    for (const VORVaultWorkspaceFile& f : files)
      text += "file " + f.path + "|" + parts[f.itemId] + "|" + std::to_string(f.revision) + "\n";
    EXPECT_EQ(index.EachOperation(VORVaultOperationQuery(),
                                  [&](const VORVaultOperation& o) {
                                    text += "operation " + std::to_string(o.time) + "|" + o.user +
                                            "|" + o.operation + "|" + parts[o.itemId] + "|" +
                                            std::to_string(o.revision) + "|" + o.detail + "\n";
                                    return S_OK;
                                  }),
              S_OK);
    std::vector<std::string> keys;
    EXPECT_EQ(index.MetaKeys(keys), S_OK);
    for (const std::string& key : keys) {
      std::string value;
      index.GetMeta(key, value);
      if (key != "schema") text += "meta " + key + "=" + value + "\n";
    }
    return text;
  }

protected:
  VORPgTest::Database _server;
};

// A folder's vault with history (revisions, a check-out, a release, an
// imported vault file) goes to a server and back: the same items, revisions,
// previews, workspace files, settings and bytes at each step.
TEST_F(VaultCopyTest, RoundTripThroughAServerKeepsEverything) {
  std::string error;
  const std::string vaultFile = Ws("team.json");
  std::ofstream(vaultFile) << R"({"format": 1, "files": [
      {"path": "bolt.vorpart", "state": 0, "name": "PRT-2000"},
      {"path": "washer.vorpart", "state": 0, "name": "PRT-2001"}]})";
  ASSERT_EQ(Vault().ImportOnce(vaultFile, error), S_OK) << error;
  Open("assembly.vordrawing");
  ASSERT_EQ(CheckIn("assembly.vordrawing"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(CheckOut("housing.vorpart"), S_OK) << VORLumEngineLastReport().error;
  LoadedDocument(Ws("housing.vorpart"))->SetDirty();
  ASSERT_EQ(CheckIn("housing.vorpart"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(CheckOut("housing.vorpart"), S_OK) << VORLumEngineLastReport().error;
  const std::string original = Contents(Vault());
  ASSERT_NE(original.find("revision 2"), std::string::npos);
  ASSERT_NE(original.find("    link "), std::string::npos);
  ASSERT_NE(original.find("operation "), std::string::npos);

  std::unique_ptr<VORVault> server = OpenAt(_server.Uri());
  ASSERT_TRUE(server);
  VORVaultCopyReport report;
  ASSERT_EQ(VORVaultCopy(Vault(), *server, report, error), S_OK) << error;
  EXPECT_EQ(Contents(*server), original);
  EXPECT_GT(report.storedFiles, 0);
  EXPECT_EQ(report.items, 9);

  std::unique_ptr<VORVault> back = OpenAt((Root() / "back").string());
  ASSERT_TRUE(back);
  ASSERT_EQ(VORVaultCopy(*server, *back, report, error), S_OK) << error;
  EXPECT_EQ(Contents(*back), original);
  // The copy works as a vault: the holder of the check-out checks in there.
  VORVault::SetCurrent(std::move(server));
  LoadedDocument(Ws("housing.vorpart"))->SetDirty();
  ASSERT_EQ(CheckIn("housing.vorpart"), S_OK) << VORLumEngineLastReport().error;
  EXPECT_EQ(LatestRevision("housing.vorpart"), 3);
}

// Into a vault that holds items, or from one whose stored file is damaged:
// refused, the target left as it was.
TEST_F(VaultCopyTest, RefusalsLeaveTheTargetAsItWas) {
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  std::string error;
  VORVaultCopyReport report;

  // A target with an item already.
  std::unique_ptr<VORVault> full = OpenAt((Root() / "full").string());
  ASSERT_EQ(VORVaultCopy(Vault(), *full, report, error), S_OK) << error;
  const std::string before = Contents(*full);
  EXPECT_EQ(VORVaultCopy(Vault(), *full, report, error), E_FAIL);
  EXPECT_NE(error.find("the vault is not empty (8 items)"), std::string::npos) << error;
  EXPECT_NE(error.find("nothing was changed"), std::string::npos) << error;
  EXPECT_EQ(Contents(*full), before);

  // A damaged stored file in the source, to a server and to a folder.
  std::vector<VORVaultRevision> revisions;
  Vault().Index().Revisions(ItemOf("bolt.vorpart").id, revisions);
  const std::string& hash = revisions.back().hash;
  const std::string stored = (Root() / "vault" / "store" / hash.substr(0, 2) / hash).string();
  fs::permissions(stored, fs::perms::owner_write, fs::perm_options::add);
  std::string bytes = Read(stored);
  bytes[bytes.size() / 2] ^= 1;
  std::string why;
  ASSERT_EQ(VORWriteFileAtomic(stored, bytes, why), S_OK) << why;
  for (const std::string& target : {_server.Uri(), (Root() / "empty").string()}) {
    SCOPED_TRACE(target);
    std::unique_ptr<VORVault> to = OpenAt(target);
    ASSERT_TRUE(to);
    EXPECT_EQ(VORVaultCopy(Vault(), *to, report, error), E_FAIL);
    EXPECT_NE(error.find("bolt revision 1"), std::string::npos) << error;
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    std::vector<VORVaultItem> items;
    ASSERT_EQ(to->Index().Items(items), S_OK);
    EXPECT_TRUE(items.empty());
    std::vector<std::string> hashes;
    ASSERT_EQ(to->Store().Hashes(hashes), S_OK);
    EXPECT_TRUE(hashes.empty()) << hashes.size();
  }
}

// A database whose vault is of a later schema is refused as it is; one
// without a vault is made only when asked; upgrade makes it and then says
// there is nothing to do.
TEST_F(VaultCopyTest, SchemasTheToolDoesNotReadAreRefused) {
  std::unique_ptr<VORIVaultIndex> index;
  std::unique_ptr<VORIVaultStore> store;
  std::string error, message;
  EXPECT_EQ(VOROpenPgVault(_server.Uri(), 1000, false, index, store, error), E_FAIL);
  EXPECT_NE(error.find("no vault in this database"), std::string::npos) << error;
  EXPECT_EQ(VORUpgradePgVault(_server.Uri(), message, error), S_OK) << error;
  const std::string current = std::to_string(VORPgVaultSchemaVersion());
  EXPECT_NE(message.find("now of schema " + current), std::string::npos) << message;
  EXPECT_EQ(VORUpgradePgVault(_server.Uri(), message, error), S_FALSE) << error;
  EXPECT_NE(message.find("nothing was changed"), std::string::npos) << message;
  ASSERT_EQ(VOROpenPgVault(_server.Uri(), 1000, false, index, store, error), S_OK) << error;
  index.reset();
  store.reset();

  ASSERT_TRUE(VORPgTest::Exec(_server.Uri(), "UPDATE vault_schema SET version = 7"));
  for (bool create : {false, true}) {
    EXPECT_EQ(VOROpenPgVault(_server.Uri(), 1000, create, index, store, error), E_FAIL);
    EXPECT_NE(error.find("a vault of schema 7, this tool reads schema " + current +
                         "; nothing was changed"),
              std::string::npos)
        << error;
  }
  EXPECT_EQ(VORUpgradePgVault(_server.Uri(), message, error), E_FAIL);
  EXPECT_NE(error.find("schema 7"), std::string::npos) << error;
  std::string version;
  VORPgTest::Exec(_server.Uri(), "SELECT version FROM vault_schema", &version);
  EXPECT_EQ(version, "7|\n");
}

// A content of several chunks, some packed and some not, comes back whole;
// a chunk changed, lost or of a packing nobody knows is found on reading.
TEST_F(VaultCopyTest, ServerStoredFilesComeBackWholeAndDamageIsFound) {
  std::unique_ptr<VORVault> server = OpenAt(_server.Uri());
  ASSERT_TRUE(server);
  std::string bytes(5 * 1024 * 1024 / 2, 'a'); // 2.5 MiB: two full chunks and a half
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < 1024 * 1024; ++i) { // the first chunk does not pack
    noise = noise * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(noise >> 24);
  }
  std::string hash, error, back;
  ASSERT_EQ(server->Store().Put(bytes, hash, &error), S_OK) << error;
  EXPECT_EQ(server->Store().Put(bytes, hash, &error), S_FALSE) << error;
  ASSERT_EQ(server->Store().Get(hash, back, &error), S_OK) << error;
  EXPECT_TRUE(back == bytes);
  std::string rows;
  VORPgTest::Exec(_server.Uri(), "SELECT number, codec FROM stored_chunks ORDER BY number", &rows);
  EXPECT_EQ(rows, "0|0|\n1|1|\n2|1|\n");
  const struct {
    const char* name;
    const char* sql;
  } damages[] = {
      {"a byte changed", "UPDATE stored_chunks SET data = set_byte(data, 7, 0) WHERE number = 0"},
      {"a packing nobody knows", "UPDATE stored_chunks SET codec = 9 WHERE number = 1"},
      {"a chunk lost", "DELETE FROM stored_chunks WHERE number = 2"},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    ASSERT_TRUE(VORPgTest::Exec(_server.Uri(), "DELETE FROM stored_files"));
    ASSERT_EQ(server->Store().Put(bytes, hash, &error), S_OK) << error;
    ASSERT_TRUE(VORPgTest::Exec(_server.Uri(), damage.sql, &error)) << error;
    back.clear();
    EXPECT_EQ(server->Store().Get(hash, back, &error), E_FAIL);
    EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
    EXPECT_TRUE(back.empty());
  }
}

// A server vault of an older schema: refused until vorpdi vault upgrade
// brings its tables up to date, in one change; then the rows the new tables
// hold for the revisions stored before are made when it is opened.
TEST_F(VaultCopyTest, AnOlderServerVaultIsUpgraded) {
  ASSERT_GE(VORPgVaultSchemaVersion(), 2);
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  std::unique_ptr<VORVault> server = OpenAt(_server.Uri());
  ASSERT_TRUE(server);
  std::string error, message;
  VORVaultCopyReport report;
  ASSERT_EQ(VORVaultCopy(Vault(), *server, report, error), S_OK) << error;
  const std::string copied = Contents(*server);
  server.reset();
  // What schema 1 had: no pointers, no log.
  ASSERT_TRUE(VORPgTest::Exec(_server.Uri(),
                              "DROP TABLE links; DROP TABLE operations; "
                              "DELETE FROM meta WHERE key IN ('links', 'operations since'); "
                              "UPDATE vault_schema SET version = 1",
                              &error))
      << error;
  std::unique_ptr<VORIVaultIndex> index;
  std::unique_ptr<VORIVaultStore> store;
  EXPECT_EQ(VOROpenPgVault(_server.Uri(), 1000, true, index, store, error), E_FAIL);
  EXPECT_NE(error.find("schema 1 (this tool reads schema"), std::string::npos) << error;
  EXPECT_NE(error.find("vorpdi vault upgrade brings it up to date; nothing was changed"),
            std::string::npos)
      << error;
  ASSERT_EQ(VORUpgradePgVault(_server.Uri(), message, error), S_OK) << error;
  EXPECT_NE(message.find("vault of schema 1, now of schema " +
                         std::to_string(VORPgVaultSchemaVersion())),
            std::string::npos)
      << message;
  server = OpenAt(_server.Uri());
  ASSERT_TRUE(server);
  std::vector<VORVaultLink> links;
  VORVaultItem assembly;
  ASSERT_EQ(server->Index().FindItemByPartNumber("assembly", assembly), S_OK);
  ASSERT_EQ(server->Index().LinksOf(assembly.id, 1, links), S_OK);
  EXPECT_FALSE(links.empty());
  std::string links0, links1;
  for (const std::string& text : {copied, Contents(*server)})
    (links0.empty() ? links0 : links1) = text.substr(0, text.find("operation "));
  EXPECT_EQ(links1, links0);
}

} // namespace
