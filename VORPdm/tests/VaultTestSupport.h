// A copy of the bundled example in a test's workspace, a vault beside it, the
// engine on it, and what the tests read back from the index.
//
// The vault is a folder (SQLite index) or a database of the test server
// (PostgreSQL): suites that hold for both are TEST_P and instantiated with
// VaultKinds(); a TEST_F of the fixture works on a folder.
#pragma once

#include "PgTestSupport.h"

#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORLumEngine.h"
#include "VORPdiEngineManager.h"
#include "VORPdiEngineOperations.h"
#include "VORPdiItemResolution.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORVault.h"
#include "VORVaultFaults.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sqlite3.h>
#include <string>

enum class VaultKind { Folder, Server };

inline auto VaultKinds() {
  return ::testing::Values(VaultKind::Folder, VaultKind::Server);
}
inline std::string VaultKindName(const ::testing::TestParamInfo<VaultKind>& info) {
  return info.param == VaultKind::Folder ? "Sqlite" : "Postgresql";
}

class VaultTest : public VORTest, public ::testing::WithParamInterface<VaultKind> {
public:
  void SetUp() override {
    VORTest::SetUp();
    // A TEST_F has no parameter: its vault is a folder.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    _kind = info && info->value_param() ? GetParam() : VaultKind::Folder;
    if (_kind == VaultKind::Server && !_database.Make()) {
      if (!HasFailure()) GTEST_SKIP() << "no PostgreSQL server (VOR_PG_URI is not set)";
      return;
    }
    VORSetEnv("VOR_USER", "alice");
    ASSERT_EQ(VORLumEngineLoad(), S_OK);
    ASSERT_NE(VORSession::Create_Session("vault"), nullptr);
    ASSERT_EQ(VORIPdiEngineManager_var(VORSession::GetPtrSession())->SetCurrentEngine("LUMEngine"),
              S_OK);
  }
  void TearDown() override {
    VORVaultFaults::Disarm();
    VORVault::SetCurrent(nullptr);
    VORLumEngineUnload();
    _database.Drop();
    // Read-only files would outlive the workspace's removal on some systems.
    std::error_code ec;
    if (!Workspace().empty())
      for (auto& entry : std::filesystem::recursive_directory_iterator(Workspace(), ec))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ec);
    VORTest::TearDown();
  }

  // The folder of the files of a test: the workspace, or a folder in it for
  // each case of a table (StartCase).
  std::filesystem::path Root() { return _case.empty() ? Workspace() : Workspace() / _case; }
  // A fresh session and vault in a folder of their own.
  void StartCase(const std::string& name) {
    VORVault::SetCurrent(nullptr);
    if (_kind == VaultKind::Server) {
      _database.Drop();
      ASSERT_TRUE(_database.Make());
    }
    VORSession::Delete_Session();
    ASSERT_NE(VORSession::Create_Session("vault"), nullptr);
    ASSERT_EQ(VORIPdiEngineManager_var(VORSession::GetPtrSession())->SetCurrentEngine("LUMEngine"),
              S_OK);
    _case = name;
  }

  // The bundled example, copied into the "ws" folder.
  std::string CopyExample() {
    std::filesystem::path ws = Root() / "ws";
    std::filesystem::create_directories(Root());
    std::filesystem::copy(std::filesystem::path(VOR_SOURCE_DIR) / "examples" / "workspace", ws,
                          std::filesystem::copy_options::recursive);
    return ws.string();
  }
  std::string Ws(const std::string& name) { return (Root() / "ws" / name).string(); }

  VaultKind Kind() const { return _kind; }
  // The vault folder "vault" of the workspace, or the test's database.
  std::string VaultLocation() {
    return _kind == VaultKind::Server ? _database.Uri() : (Root() / "vault").string();
  }
  // Opens the vault and makes it current.
  void OpenVault(std::string* message = nullptr) {
    std::unique_ptr<VORVault> vault;
    std::string error;
    ASSERT_EQ(VORVault::Open(VaultLocation(), vault, error, message), S_OK) << error;
    VORVault::SetCurrent(std::move(vault));
  }
  VORVault& Vault() { return *VORVault::Current(); }

  VORDocument* Open(const std::string& name) {
    VORDocument* document = nullptr;
    EXPECT_EQ(VORDocumentServices::Open(Ws(name), document), S_OK)
        << VORDocumentServices::GetLastError().str();
    return document;
  }
  VORIDBItemInt_var Item(const std::string& name) {
    VORIDBItemInt_var item;
    VORPdiDBItemFromFullPath(Ws(name), item, 1);
    EXPECT_TRUE(item) << name;
    return item;
  }
  HRESULT CheckIn(const std::string& name) {
    VORIDBItemInt_var item = Item(name);
    return VORPdiEngineCheckIn(item, nullptr);
  }
  HRESULT CheckOut(const std::string& name) {
    VORIDBItemInt_var item = Item(name);
    return VORPdiEngineCheckOut(item);
  }

  // Every row of every table of the index, as text: equal texts, equal index.
  std::string DumpIndex() {
    if (_kind == VaultKind::Server) return _database.Dump();
    sqlite3* db = nullptr;
    std::string file = (Root() / "vault" / "index.sqlite").string();
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string dump;
    for (const char* table :
         {"items", "revisions", "previews", "workspace_files", "meta", "links", "operations"}) {
      std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1, 2";
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
      dump += std::string(table) + ":\n";
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
          const unsigned char* text = sqlite3_column_text(stmt, c);
          dump += (text ? reinterpret_cast<const char*>(text) : "NULL") + std::string("|");
        }
        dump += "\n";
      }
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return dump;
  }

  // Runs statements of the test's own on the vault's index (the SQLite file
  // or the test's database); false and the words of the failure in out.
  bool ExecOnIndex(const std::string& sql, std::string* out = nullptr) {
    if (_kind == VaultKind::Server) return VORPgTest::Exec(_database.Uri(), sql, out);
    sqlite3* db = nullptr;
    const std::string file = (Root() / "vault" / "index.sqlite").string();
    bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    char* message = nullptr;
    if (out) out->clear();
    ok = ok && sqlite3_exec(
                   db, sql.c_str(),
                   [](void* text, int columns, char** values, char**) {
                     if (!text) return 0;
                     auto* rows = static_cast<std::string*>(text);
                     for (int c = 0; c < columns; ++c)
                       *rows += (values[c] ? values[c] : "NULL") + std::string("|");
                     *rows += "\n";
                     return 0;
                   },
                   out, &message) == SQLITE_OK;
    if (!ok && out) *out = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
  }

  // The names of the stored files.
  std::set<std::string> StoredFiles() {
    if (_kind == VaultKind::Server) return _database.StoredFiles();
    std::set<std::string> names;
    std::error_code ec;
    for (auto& entry :
         std::filesystem::recursive_directory_iterator(Root() / "vault" / "store", ec))
      if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    return names;
  }

  VORVaultItem ItemOf(const std::string& name) {
    VORVaultItem item;
    EXPECT_EQ(Vault().FindItem(Ws(name), item), S_OK) << name;
    return item;
  }
  int LatestRevision(const std::string& name) {
    std::vector<VORVaultRevision> revisions;
    Vault().Index().Revisions(ItemOf(name).id, revisions);
    return revisions.empty() ? 0 : revisions.back().number;
  }
  // The owner's write bit (root may write whatever the bits say).
  static int ReadOnly(const std::string& path) {
    std::error_code ec;
    auto perms = std::filesystem::status(path, ec).permissions();
    return (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none ? 1 : 0;
  }
  static VORDocument* LoadedDocument(const std::string& path) {
    VORDocument* document = nullptr;
    VORDocumentServices::GetDocumentInSession(path, document);
    return document;
  }
  static std::string Read(const std::string& path) {
    std::string text;
    VORReadFile(path, text);
    return text;
  }

private:
  std::string _case;
  VaultKind _kind = VaultKind::Folder;
  VORPgTest::Database _database;
};
