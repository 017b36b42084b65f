/*
 * Wraps libpq for one vault connection, from checking the address to wording a failure for the
 * user. Open parses the address, refuses one with a password, connects and hands out the shared
 * Connection. Exec binds the values and answers a Result that owns libpq's memory; when Ok is
 * false, Explain words the reason. The flag set through SetInTransaction steers Exec: outside a
 * change a lost connection is renewed, inside one the failure goes back to the caller.
 */
#include "VORPgConnection.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace VORPg {

Result& Result::operator=(Result&& other) noexcept {
  // Without this check, assigning a result to itself would free it and leave null. The source is
  // emptied below so that its destructor frees nothing.
  if (this != &other) {
    PQclear(_result);
    _result = other._result;
    other._result = nullptr;
  }
  return *this;
}

bool Result::Ok() const {
  if (!_result) return false;
  ExecStatusType status = PQresultStatus(_result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::string Result::Text(int row, int column) const {
  if (!_result || Null(row, column)) return {};
  return std::string(PQgetvalue(_result, row, column),
                     static_cast<std::size_t>(PQgetlength(_result, row, column)));
}

long long Result::Int(int row, int column) const {
  if (!_result || Null(row, column)) return 0;
  return std::strtoll(PQgetvalue(_result, row, column), nullptr, 10);
}

int Result::Small(int row, int column) const {
  long long value = Int(row, column);
  // A plain cast would turn 4294967297 into 1, a number that a real revision can have.
  return value < INT_MIN || value > INT_MAX ? INT_MIN : static_cast<int>(value);
}

std::string Result::SqlState() const {
  const char* state = _result ? PQresultErrorField(_result, PG_DIAG_SQLSTATE) : nullptr;
  return state ? state : "";
}

std::string Result::Message() const {
  const char* primary = _result ? PQresultErrorField(_result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  return primary ? primary : "";
}

long long Result::Affected() const {
  const char* text = _result ? PQcmdTuples(_result) : nullptr;
  return text && *text ? std::strtoll(text, nullptr, 10) : 0;
}

std::string Result::Command() const {
  const char* text = _result ? PQcmdStatus(_result) : nullptr;
  return text ? text : "";
}

namespace {

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\t') c = ' ';
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  // libpq's messages start with "connection to server at ... failed: ".
  std::size_t at = text.find("failed: ");
  // The prefix ends with the first "failed: ", 8 characters long: connection to server at "db"
  // failed: timeout expired becomes timeout expired. Other messages keep their "failed: ".
  if (text.rfind("connection to server", 0) == 0 && at != std::string::npos)
    text = text.substr(at + 8);
  // "FATAL:  password ..." reads as "password ...".
  for (const char* level : {"FATAL:  ", "ERROR:  "})
    for (std::size_t pos; (pos = text.find(level)) != std::string::npos;)
      text.erase(pos, std::strlen(level));
  return text;
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

} // namespace

bool IsAddress(const std::string& location) {
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::string MaskAddress(const std::string& address) {
  std::string masked = address;
  std::size_t start = masked.find("://");
  if (start != std::string::npos) {
    start += 3;
    std::size_t end = masked.find_first_of("/?", start);
    // The last @ before the path or query ends the login, so an @ inside the password is masked
    // with it: ann:p@ss@db/vault becomes ann:***@db/vault.
    std::size_t at = masked.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at != std::string::npos && at >= start) {
      std::size_t colon = masked.find(':', start);
      // A colon after the @ belongs to the port, as in ann@db:5432, and is left alone.
      if (colon != std::string::npos && colon < at)
        masked.replace(colon + 1, at - colon - 1, "***");
    }
  }
  // ...?password=secret&...
  for (std::size_t pos = 0; (pos = masked.find("password=", pos)) != std::string::npos;) {
    if (pos > 0 && masked[pos - 1] != '?' && masked[pos - 1] != '&') {
      pos += 9;
      continue;
    }
    std::size_t value = pos + 9;
    std::size_t end = masked.find('&', value);
    masked.replace(value, (end == std::string::npos ? masked.size() : end) - value, "***");
    pos = value + 3;
  }
  return masked;
}

Connection::~Connection() {
  PQfinish(_conn);
}

HRESULT Connection::Open(const std::string& address, std::shared_ptr<Connection>& connection,
                         std::string& error) {
  const std::string name = MaskAddress(address);
  // A password belongs in PGPASSWORD or ~/.pgpass (or PGPASSFILE): one in the
  // address would sit in the shell's history and in the list of processes.
  char* parseError = nullptr;
  PQconninfoOption* options = PQconninfoParse(address.c_str(), &parseError);
  if (!options) {
    error = name + ": not a PostgreSQL address (" +
            OneLine(parseError ? parseError : "cannot be read") + "); nothing was changed";
    PQfreemem(parseError);
    return E_INVALIDARG;
  }
  bool hasPassword = false;
  // PQconninfoParse fills in what the address itself says and no defaults, so a password in
  // PGPASSWORD doesn't count here.
  for (PQconninfoOption* option = options; option->keyword; ++option)
    if (std::strcmp(option->keyword, "password") == 0 && option->val && *option->val)
      hasPassword = true;
  PQconninfoFree(options);
  if (hasPassword) {
    error = name +
            ": a password in the vault's address is refused: give it in PGPASSWORD or "
            "~/.pgpass; nothing was changed";
    return E_INVALIDARG;
  }
  // The address's own settings win over these defaults (later keywords win,
  // and the address is expanded last).
  const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
  const char* values[] = {"10", "vorpdi", address.c_str(), nullptr};
  // The 1 lets libpq expand the address given as dbname; with 0 it would be taken for the name of
  // a database.
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (!conn) {
    error = name + ": out of memory; nothing was changed";
    return E_FAIL;
  }
  if (PQstatus(conn) != CONNECTION_OK) {
    // The text belongs to conn, so it is copied before PQfinish frees it.
    std::string why = OneLine(PQerrorMessage(conn));
    PQfinish(conn);
    bool refused = Contains(why, "authentication failed") ||
                   Contains(why, "no password supplied") || Contains(why, "pg_hba.conf") ||
                   (Contains(why, "role \"") && Contains(why, "does not exist")) ||
                   Contains(why, "permission denied for database");
    bool down = Contains(why, "Connection refused") || Contains(why, "could not connect") ||
                Contains(why, "timeout expired") || Contains(why, "could not translate host") ||
                Contains(why, "No such file or directory") || Contains(why, "server closed");
    // A refusal is tested first, so a text with words of both kinds reads as a refused login; one
    // with neither gets the general wording.
    std::string what = refused ? "the server refused the login"
                       : down  ? "the server cannot be reached"
                               : "cannot connect to the server";
    error = name + ": " + what + " (" + why + "); nothing was changed";
    return E_FAIL;
  }
  // Every text of the vault is UTF-8; the server's notices are not the user's.
  PQsetClientEncoding(conn, "UTF8");
  connection.reset(new Connection(conn, address, name));
  Result quiet = connection->Exec("SET client_min_messages = warning");
  return S_OK;
}

Result Connection::Exec(const char* sql, const std::vector<Param>& params, bool binaryResult) {
  std::vector<const char*> values(params.size());
  std::vector<int> lengths(params.size()), formats(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    // These pointers reach into params, which outlives the call. A null pointer binds NULL; libpq
    // reads text up to its closing zero and uses the length for binary values.
    values[i] = params[i].value ? params[i].value->data() : nullptr;
    lengths[i] = params[i].value ? static_cast<int>(params[i].value->size()) : 0;
    formats[i] = params[i].binary ? 1 : 0;
  }
  auto run = [&] {
    // No parameter types are given, so the server infers them from the SQL. PQexecParams takes one
    // statement at a time; scripts go through ExecScript.
    return Result(PQexecParams(_conn, sql, static_cast<int>(params.size()), nullptr,
                               values.data(), lengths.data(), formats.data(),
                               binaryResult ? 1 : 0));
  };
  // Outside a change a statement stands alone: after the server went away
  // (restarted) it is sent again on a new connection. Inside one, the change
  // is lost with the connection and fails.
  if (!_inTransaction && !Alive()) Reconnect();
  Result result = run();
  // PQstatus tells what libpq last noticed, so a lost server often shows up first in the failed
  // statement. An error on a live connection isn't repeated.
  if (!result.Ok() && !_inTransaction && !Alive() && Reconnect()) result = run();
  return result;
}

bool Connection::Reconnect() {
  if (Alive()) return true;
  PQreset(_conn);
  // An open transaction ended with the old session, so the flag is cleared even when the reset
  // fails.
  _inTransaction = false;
  return Alive();
}

// Tests the known causes first and falls back to the server's message. PQerrorMessage speaks of
// the connection's latest operation, so call this before running another statement, a ROLLBACK
// included.
std::string Connection::Explain(const Result& result) const {
  std::string state = result.SqlState();
  // A lock wait that ran out, a deadlock, a serialisation failure: another
  // run holds what this one needs.
  if (state == "55P03" || state == "40P01" || state == "40001")
    return _name + ": the vault is busy (another run is changing it); try again";
  // A failure noticed by libpq itself may carry no SQLSTATE, so the connection is asked too. Class
  // 08 covers connection errors, 57P01 a shutdown by the administrator.
  if (!Alive() || state.rfind("08", 0) == 0 || state == "57P01")
    return _name + ": the connection to the server was lost (" +
           OneLine(PQerrorMessage(_conn)) + ")";
  if (state == "42501")
    return _name + ": the server refused: " + OneLine(result.Message()) +
           " (the vault's role lacks a right; docs/team-vault.md)";
  std::string message = result.Message();
  if (message.empty()) message = OneLine(PQerrorMessage(_conn));
  return _name + ": " + message;
}

} // namespace VORPg
