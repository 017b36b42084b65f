// One connection to the PostgreSQL server of a vault, shared by its index and
// its store so that a change of both is one transaction. Every statement is
// sent with its values as bound parameters (PQexecParams): no value is ever
// part of the SQL text.
#pragma once

#include "VORIVaultStore.h"
#include "VORResult.h"

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VORPg {

// A value bound to a parameter: text, or bytes sent as binary (bytea); empty
// optional: NULL.
struct Param {
  std::optional<std::string> value;
  bool binary = false;
  Param() = default;
  Param(std::nullopt_t) {}
  Param(std::string text) : value(std::move(text)) {}
  Param(const char* text) : value(std::string(text)) {}
  Param(long long number) : value(std::to_string(number)) {}
  Param(int number) : value(std::to_string(number)) {}
  static Param Bytes(std::string bytes) {
    Param p(std::move(bytes));
    p.binary = true;
    return p;
  }
  // Empty text binds NULL (UUIDs and holders that are absent).
  static Param OrNull(const std::string& text) {
    return text.empty() ? Param(std::nullopt) : Param(text);
  }
};

// The result of one statement, cleared when it goes out of scope.
class Result {
public:
  explicit Result(PGresult* result = nullptr) : _result(result) {}
  Result(Result&& other) noexcept : _result(other._result) { other._result = nullptr; }
  Result& operator=(Result&& other) noexcept;
  ~Result() { PQclear(_result); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  bool Ok() const;
  int Rows() const { return _result ? PQntuples(_result) : 0; }
  bool Null(int row, int column) const { return PQgetisnull(_result, row, column) != 0; }
  std::string Text(int row, int column) const;
  long long Int(int row, int column) const;
  // A state, revision or sheet number: one past int reads as INT_MIN, which
  // names no state and no revision.
  int Small(int row, int column) const;
  std::string SqlState() const;
  // The result itself, for reading a value in place.
  const PGresult* Raw() const { return _result; }
  std::string Message() const;
  long long Affected() const;
  // The command's tag ("COMMIT", "ROLLBACK", ...).
  std::string Command() const;

private:
  PGresult* _result;
};

// The vault's address as it may be shown: a password in it masked.
std::string MaskAddress(const std::string& address);
// True for postgresql:// and postgres:// addresses.
bool IsAddress(const std::string& location);

class Connection {
public:
  ~Connection();
  // Connects; error says why not (the server is down, refuses the login, ...),
  // naming the vault by its masked address.
  static HRESULT Open(const std::string& address, std::shared_ptr<Connection>& connection,
                      std::string& error);

  const std::string& Name() const { return _name; }
  // Runs one statement; binaryResult: bytea columns come back as bytes.
  Result Exec(const char* sql, const std::vector<Param>& params = {}, bool binaryResult = false);
  // Runs statements of this tool's own, with no values (the schema's).
  Result ExecScript(const char* sql) { return Result(PQexec(_conn, sql)); }
  // Connects again after the server went away, between two changes.
  bool Reconnect();
  bool Alive() const { return PQstatus(_conn) == CONNECTION_OK; }
  // Why a statement failed, for the user: busy (a lock wait ran out, a
  // deadlock), the server gone, or the server's own words.
  std::string Explain(const Result& result) const;
  bool InTransaction() const { return _inTransaction; }
  void SetInTransaction(bool on) { _inTransaction = on; }

private:
  Connection(PGconn* conn, std::string address, std::string name)
      : _conn(conn), _address(std::move(address)), _name(std::move(name)) {}
  PGconn* _conn;
  std::string _address;
  std::string _name;
  bool _inTransaction = false;
};

// The store of a vault in the tables stored_files and stored_chunks.
std::unique_ptr<VORIVaultStore> MakeStore(std::shared_ptr<Connection> connection);

} // namespace VORPg
