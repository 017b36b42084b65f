// The server tests' PostgreSQL: the server that scripts/start-postgres.sh
// started (VOR_PG_URI, its password in PGPASSFILE), a database of its own for
// each test, and the rows of a vault's tables read back as text.
//
// Without VOR_PG_URI the server tests are skipped; with VOR_REQUIRE_PG=1 (the
// test command, CI) they fail instead.
#pragma once

#include "VORSystemServices.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <set>
#include <string>
#include <unistd.h>

namespace VORPgTest {

inline std::string AdminUri() {
  const char* uri = VORGetEnv("VOR_PG_URI");
  return uri ? uri : "";
}
inline bool Required() {
  const char* required = VORGetEnv("VOR_REQUIRE_PG");
  return required && std::string(required) == "1";
}

// The address of another database of the same server, as the same role.
inline std::string UriOf(const std::string& database) {
  std::string uri = AdminUri();
  std::size_t start = uri.find("://");
  std::size_t slash = uri.find('/', start == std::string::npos ? 0 : start + 3);
  std::size_t query = uri.find('?');
  std::string tail = query == std::string::npos ? std::string() : uri.substr(query);
  std::string head = uri.substr(0, slash == std::string::npos ? std::min(query, uri.size()) : slash);
  return head + "/" + database + tail;
}

// Runs statements of the test's own (no values from outside); false and the
// server's words on failure.
inline bool Exec(const std::string& uri, const std::string& sql, std::string* out = nullptr) {
  PGconn* conn = PQconnectdb(uri.c_str());
  bool ok = PQstatus(conn) == CONNECTION_OK;
  if (ok) {
    PGresult* r = PQexec(conn, sql.c_str());
    ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (out) {
      out->clear();
      if (!ok) *out = PQerrorMessage(conn);
      for (int row = 0; ok && row < PQntuples(r); ++row) {
        for (int c = 0; c < PQnfields(r); ++c)
          *out += (PQgetisnull(r, row, c) ? std::string("NULL") : PQgetvalue(r, row, c)) + "|";
        *out += "\n";
      }
    }
    PQclear(r);
  } else if (out) {
    *out = PQerrorMessage(conn);
  }
  PQfinish(conn);
  return ok;
}

// A database made for one test and dropped after it.
class Database {
public:
  Database() = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database() { Drop(); }

  // False (and the test skipped or failed) when there is no server.
  bool Make() {
    if (AdminUri().empty()) {
      if (Required()) ADD_FAILURE() << "VOR_REQUIRE_PG=1 but VOR_PG_URI is not set: the server "
                                       "tests cannot run (scripts/run-tests.sh starts a server)";
      return false;
    }
    static std::atomic<int> counter{0};
    _name = "vorpdi_t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    std::string error;
    if (!Exec(AdminUri(), "CREATE DATABASE " + _name, &error)) {
      ADD_FAILURE() << "cannot make a test database: " << error;
      _name.clear();
      return false;
    }
    return true;
  }
  void Drop() {
    if (_name.empty()) return;
    Exec(AdminUri(), "DROP DATABASE IF EXISTS " + _name + " WITH (FORCE)");
    _name.clear();
  }
  const std::string& Name() const { return _name; }
  std::string Uri() const { return UriOf(_name); }

  // Every row of every table of the vault, as text: equal texts, equal vault.
  std::string Dump() const {
    std::string dump;
    for (const char* table :
         {"items", "revisions", "previews", "workspace_files", "meta", "links", "operations"}) {
      std::string rows;
      Exec(Uri(), std::string("SELECT * FROM ") + table + " ORDER BY 1, 2", &rows);
      dump += std::string(table) + ":\n" + rows;
    }
    return dump;
  }
  std::set<std::string> StoredFiles() const {
    std::string rows;
    Exec(Uri(), "SELECT hash FROM stored_files", &rows);
    std::set<std::string> hashes;
    for (std::size_t at = 0, end; (end = rows.find("|\n", at)) != std::string::npos; at = end + 2)
      hashes.insert(rows.substr(at, end - at));
    return hashes;
  }

private:
  std::string _name;
};

} // namespace VORPgTest
