// The vault index in a local SQLite file (WAL journal). Runs of the tool on
// one vault are serialised by the database: Begin takes the write lock at
// once (BEGIN IMMEDIATE) and waits up to the busy timeout for another run to
// let it go. Every value reaches SQL through bound parameters.
#include "VORVaultIndex.h"

#include "VORSystemServices.h"
#include "VORVaultFaults.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <chrono>
#include <climits>
#include <functional>
#include <thread>
#include <unordered_map>

namespace {

int& ChecksMade() {
  static int count = 0;
  return count;
}

// What the files of an index are now: for the index and its write-ahead log,
// device, inode, size, modification and change time to the nanosecond. Any
// write by anyone moves the change time on (no user can set it back), so an
// equal text means untouched files. A log that is missing or empty holds
// nothing and reads the same either way (SQLite makes and removes an empty
// one as runs open and close). latest: the newer change time. Empty when the
// index cannot be looked at.
std::string IndexFilesState(const std::string& file, timespec& latest) {
  std::string state = "vault index files 1\n";
  latest = {};
  for (const char* suffix : {"", "-wal"}) {
    struct stat st {};
    const std::string name = file + suffix;
    state += suffix[0] ? "log " : "index ";
    if (::lstat(name.c_str(), &st) != 0) {
      if (!suffix[0] || errno != ENOENT) return {};
      state += "-\n";
      continue;
    }
    if (!S_ISREG(st.st_mode)) return {};
    if (suffix[0] && st.st_size == 0) {
      state += "-\n";
      continue;
    }
    state += std::to_string(st.st_dev) + ' ' + std::to_string(st.st_ino) + ' ' +
             std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + '.' +
             std::to_string(st.st_mtim.tv_nsec) + ' ' + std::to_string(st.st_ctim.tv_sec) +
             '.' + std::to_string(st.st_ctim.tv_nsec) + '\n';
    if (st.st_ctim.tv_sec > latest.tv_sec ||
        (st.st_ctim.tv_sec == latest.tv_sec && st.st_ctim.tv_nsec > latest.tv_nsec))
      latest = st.st_ctim;
  }
  return state;
}

// The kernel stamps files with a clock that moves in ticks of a few
// milliseconds: a write in the same tick as the state taken would leave the
// times as they were. Waits (a tick at most) until the clock is past
// latest; false when it will not get there soon (a time in the future).
bool ClockPast(const timespec& latest) {
  for (int waited = 0; waited < 100; ++waited) {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > latest.tv_sec ||
        (now.tv_sec == latest.tv_sec && now.tv_nsec > latest.tv_nsec))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

constexpr int kSchemaVersion = 1;

const char* const kSchemaText = R"sql(
CREATE TABLE IF NOT EXISTS meta (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS items (
  id             INTEGER PRIMARY KEY,
  uuid           TEXT UNIQUE,
  part_number    TEXT NOT NULL UNIQUE,
  file_type      TEXT NOT NULL,
  state          INTEGER NOT NULL,
  checked_out_by TEXT,
  checked_out_at INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS revisions (
  item_id    INTEGER NOT NULL REFERENCES items(id),
  number     INTEGER NOT NULL,
  file_name  TEXT NOT NULL,
  hash       TEXT NOT NULL,
  size       INTEGER NOT NULL,
  author     TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  comment    TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (item_id, number)
);
CREATE TABLE IF NOT EXISTS previews (
  item_id   INTEGER NOT NULL,
  revision  INTEGER NOT NULL,
  format    TEXT NOT NULL,
  sheet     INTEGER NOT NULL DEFAULT 0,
  file_name TEXT NOT NULL,
  hash      TEXT NOT NULL,
  PRIMARY KEY (item_id, revision, format, sheet),
  FOREIGN KEY (item_id, revision) REFERENCES revisions(item_id, number)
);
CREATE TABLE IF NOT EXISTS workspace_files (
  path     TEXT PRIMARY KEY,
  item_id  INTEGER NOT NULL REFERENCES items(id),
  revision INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS workspace_files_by_item ON workspace_files (item_id, path);
-- The orders the item list is shown in: a page walks one of these (or the
-- part number's own index) and stops, whatever the vault's size. Ties go by
-- id ascending in both directions, hence one index per direction.
CREATE INDEX IF NOT EXISTS items_by_state ON items (state, id);
CREATE INDEX IF NOT EXISTS items_by_state_desc ON items (state DESC, id);
CREATE INDEX IF NOT EXISTS items_by_file_type ON items (file_type, id);
CREATE INDEX IF NOT EXISTS items_by_file_type_desc ON items (file_type DESC, id);
CREATE TABLE IF NOT EXISTS links (
  parent_item_id  INTEGER NOT NULL,
  parent_revision INTEGER NOT NULL,
  ordinal         INTEGER NOT NULL,
  child_item_id   INTEGER NOT NULL DEFAULT 0,
  child_revision  INTEGER NOT NULL DEFAULT 0,
  child_file      TEXT NOT NULL,
  kind            TEXT NOT NULL,
  instance_name   TEXT NOT NULL DEFAULT '',
  quantity        INTEGER NOT NULL DEFAULT 1,
  position        TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (parent_item_id, parent_revision, ordinal),
  FOREIGN KEY (parent_item_id, parent_revision) REFERENCES revisions(item_id, number)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS links_by_child
  ON links (child_item_id, parent_item_id, parent_revision, ordinal);
CREATE TABLE IF NOT EXISTS operations (
  id        INTEGER PRIMARY KEY,
  time      INTEGER NOT NULL,
  user_name TEXT NOT NULL,
  operation TEXT NOT NULL,
  item_id   INTEGER NOT NULL DEFAULT 0,
  revision  INTEGER NOT NULL DEFAULT 0,
  detail    TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS operations_by_time ON operations (time, id);
-- What the item list searches and sorts by beyond the item row, kept per
-- item: the time of its latest revision (0 without one), walked in either
-- direction with ties by id ascending, and its part number with the latest
-- revision's file name as trigrams, which a search of three characters or
-- more looks up instead of reading every item. The triggers keep both in
-- step with every write of items and revisions, whoever writes them; an
-- index written before they existed gets its rows when it is opened for a
-- change (kFillListTables).
CREATE TABLE IF NOT EXISTS latest_revisions (
  item_id    INTEGER PRIMARY KEY,
  created_at INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS latest_revisions_by_time ON latest_revisions (created_at, item_id);
CREATE INDEX IF NOT EXISTS latest_revisions_by_time_desc
  ON latest_revisions (created_at DESC, item_id);
CREATE VIRTUAL TABLE IF NOT EXISTS items_text
  USING fts5(part_number, file_name, tokenize = 'trigram');
CREATE TRIGGER IF NOT EXISTS items_listed AFTER INSERT ON items BEGIN
  VOR_RELIST(new.id)
END;
CREATE TRIGGER IF NOT EXISTS items_relisted AFTER UPDATE OF id, part_number ON items
  WHEN old.id IS NOT new.id OR old.part_number IS NOT new.part_number BEGIN
  VOR_RELIST(old.id)
  VOR_RELIST(new.id)
END;
CREATE TRIGGER IF NOT EXISTS items_unlisted AFTER DELETE ON items BEGIN
  VOR_RELIST(old.id)
END;
CREATE TRIGGER IF NOT EXISTS revisions_listed AFTER INSERT ON revisions BEGIN
  VOR_RELIST(new.item_id)
END;
CREATE TRIGGER IF NOT EXISTS revisions_relisted
  AFTER UPDATE OF item_id, number, file_name, created_at ON revisions BEGIN
  VOR_RELIST(old.item_id)
  VOR_RELIST(new.item_id)
END;
CREATE TRIGGER IF NOT EXISTS revisions_unlisted AFTER DELETE ON revisions BEGIN
  VOR_RELIST(old.item_id)
END;
)sql";

// What a trigger does for an item whose row or latest revision may have
// changed: its rows in the item list's tables made again from the item and
// its latest revision (none when the item is gone).
const char* const kRelist = R"sql(
  DELETE FROM latest_revisions WHERE item_id = ITEM;
  DELETE FROM items_text WHERE rowid = ITEM;
  INSERT INTO latest_revisions (item_id, created_at)
    SELECT i.id, COALESCE(r.created_at, 0) FROM items i LEFT JOIN revisions r
      ON r.item_id = i.id AND r.number = (SELECT MAX(number) FROM revisions WHERE item_id = i.id)
    WHERE i.id = ITEM;
  INSERT INTO items_text (rowid, part_number, file_name)
    SELECT i.id, i.part_number, COALESCE(r.file_name, '') FROM items i LEFT JOIN revisions r
      ON r.item_id = i.id AND r.number = (SELECT MAX(number) FROM revisions WHERE item_id = i.id)
    WHERE i.id = ITEM;
)sql";

// The schema's text with each VOR_RELIST(X) written out, made once.
const char* Schema() {
  static const std::string text = [] {
    std::string out = kSchemaText;
    const std::string mark = "VOR_RELIST(";
    for (std::size_t at; (at = out.find(mark)) != std::string::npos;) {
      const std::size_t close = out.find(')', at);
      const std::string item = out.substr(at + mark.size(), close - at - mark.size());
      std::string body = kRelist;
      for (std::size_t i; (i = body.find("ITEM")) != std::string::npos;)
        body.replace(i, 4, item);
      out.replace(at, close + 1 - at, body);
    }
    return out;
  }();
  return text.c_str();
}

// The rows of the item list's tables made again for every item: run when
// the schema's tables or triggers were made anew in an index written
// before, which fills them for an index of before they existed, and puts
// right what was written while a trigger was missing (a new index has no
// items yet).
const char* const kFillListTables = R"sql(
DELETE FROM latest_revisions;
DELETE FROM items_text;
INSERT INTO latest_revisions (item_id, created_at)
  SELECT i.id, COALESCE(r.created_at, 0) FROM items i LEFT JOIN revisions r
    ON r.item_id = i.id AND r.number = (SELECT MAX(number) FROM revisions WHERE item_id = i.id);
INSERT INTO items_text (rowid, part_number, file_name)
  SELECT i.id, i.part_number, COALESCE(r.file_name, '') FROM items i LEFT JOIN revisions r
    ON r.item_id = i.id AND r.number = (SELECT MAX(number) FROM revisions WHERE item_id = i.id);
)sql";

// The statements of the index. The lookups among them are the ones every
// operation makes; each must find its rows through an index.
#define VOR_ITEM_COLUMNS                                                                           \
  "SELECT id, uuid, part_number, file_type, state, checked_out_by, checked_out_at FROM items "
#define VOR_REVISION_COLUMNS                                                                       \
  "SELECT item_id, number, file_name, hash, size, author, created_at, comment FROM revisions "
const char* const kFindItemById = VOR_ITEM_COLUMNS "WHERE id = ?";
const char* const kFindItemByUuid = VOR_ITEM_COLUMNS "WHERE uuid = ?";
const char* const kFindItemByPartNumber = VOR_ITEM_COLUMNS "WHERE part_number = ?";
const char* const kAllItems = VOR_ITEM_COLUMNS "ORDER BY id";
const char* const kInsertItem = "INSERT INTO items (uuid, part_number, file_type, state, "
                                "checked_out_by, checked_out_at) VALUES (?, ?, ?, ?, ?, ?)";
const char* const kUpdateItem = "UPDATE items SET uuid = ?, part_number = ?, file_type = ?, "
                                "state = ?, checked_out_by = ?, checked_out_at = ? WHERE id = ?";
const char* const kRevisionsOldestFirst =
    VOR_REVISION_COLUMNS "WHERE item_id = ? ORDER BY number ASC";
const char* const kRevisionsNewestFirst =
    VOR_REVISION_COLUMNS "WHERE item_id = ? ORDER BY number DESC";
const char* const kInsertRevision =
    "INSERT INTO revisions (item_id, number, file_name, hash, size, "
    "author, created_at, comment) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
const char* const kPreviewsOfRevision =
    "SELECT item_id, revision, format, sheet, file_name, hash FROM previews "
    "WHERE item_id = ? AND revision = ? ORDER BY format, sheet";
const char* const kInsertPreview = "INSERT INTO previews (item_id, revision, format, sheet, "
                                   "file_name, hash) VALUES (?, ?, ?, ?, ?, ?)";
const char* const kFindWorkspaceFile =
    "SELECT path, item_id, revision FROM workspace_files WHERE path = ?";
const char* const kWorkspaceFilesOfItem =
    "SELECT path, item_id, revision FROM workspace_files WHERE item_id = ? ORDER BY path";
const char* const kAllWorkspaceFiles =
    "SELECT path, item_id, revision FROM workspace_files ORDER BY path";
const char* const kSaveWorkspaceFile =
    "INSERT INTO workspace_files (path, item_id, revision) VALUES (?, ?, ?) "
    "ON CONFLICT(path) DO UPDATE SET item_id = excluded.item_id, revision = excluded.revision";
const char* const kNamedHashes = "SELECT hash FROM revisions UNION ALL SELECT hash FROM previews";
const char* const kGetMeta = "SELECT value FROM meta WHERE key = ?";
const char* const kMetaKeys = "SELECT key FROM meta ORDER BY key";
const char* const kSetMeta = "INSERT INTO meta (key, value) VALUES (?, ?) "
                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
#define VOR_LINK_COLUMNS                                                                            \
  "SELECT parent_item_id, parent_revision, ordinal, child_item_id, child_revision, child_file, "    \
  "kind, instance_name, quantity, position FROM links "
const char* const kInsertLink =
    "INSERT INTO links (parent_item_id, parent_revision, ordinal, child_item_id, child_revision, "
    "child_file, kind, instance_name, quantity, position) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* const kLinksOf =
    VOR_LINK_COLUMNS "WHERE parent_item_id = ? AND parent_revision = ? ORDER BY ordinal";
// Through links_by_child: the rows of one child, already in this order.
const char* const kLinksTo =
    VOR_LINK_COLUMNS "WHERE child_item_id = ?1 AND (?2 = 0 OR parent_revision = "
                     "(SELECT MAX(number) FROM revisions WHERE item_id = parent_item_id)) "
                     "ORDER BY parent_item_id, parent_revision, ordinal";
const char* const kInsertOperation = "INSERT INTO operations (time, user_name, operation, "
                                     "item_id, revision, detail) VALUES (?, ?, ?, ?, ?, ?)";
const char* const kOperations = "SELECT id, time, user_name, operation, item_id, revision, detail "
                                "FROM operations WHERE time >= ?1 AND (?2 = '' OR user_name = ?2) "
                                "ORDER BY time DESC, id DESC LIMIT ?3";
// The items with their latest revision; the filters are bound values (?1
// state or -1, ?2 holder, ?3 type, ?4 a LIKE pattern with \ escapes, empty
// for none), only the order comes from the fixed list below.
#define VOR_LATEST_REVISION                                                                        \
  "LEFT JOIN revisions r ON r.item_id = i.id AND r.number = "                                      \
  "(SELECT MAX(number) FROM revisions WHERE item_id = i.id) "
#define VOR_ITEMS_WHERE                                                                            \
  "WHERE (?1 < 0 OR i.state = ?1) AND (?2 = '' OR i.checked_out_by = ?2) "                         \
  "AND (?3 = '' OR i.file_type = ?3) AND (?4 = '' OR i.part_number LIKE ?4 ESCAPE '\\' "           \
  "OR r.file_name LIKE ?4 ESCAPE '\\') "
#define VOR_ITEMS_FROM "FROM items i " VOR_LATEST_REVISION VOR_ITEMS_WHERE
// A search looked up in the trigrams first (?7: the text as one phrase): the
// items found hold the text in one of the two columns, ignoring case, and
// the LIKE then keeps the ones that match as the scan would have.
#define VOR_ITEMS_FROM_TEXT                                                                        \
  "FROM items_text t CROSS JOIN items i ON i.id = t.rowid " VOR_LATEST_REVISION VOR_ITEMS_WHERE    \
  "AND t.items_text MATCH ?7 "
const char* const kCountItems = "SELECT COUNT(*) " VOR_ITEMS_FROM;
const char* const kCountItemsText = "SELECT COUNT(*) " VOR_ITEMS_FROM_TEXT;
// Without a search the latest revisions decide nothing: the filters are on
// the items alone (?4 is always empty here, named to keep the numbering).
#define VOR_ITEMS_ONLY_WHERE                                                                        \
  "WHERE (?1 < 0 OR i.state = ?1) AND (?2 = '' OR i.checked_out_by = ?2) "                         \
  "AND (?3 = '' OR i.file_type = ?3) AND ?4 = '' "
const char* const kCountItemsOnly = "SELECT COUNT(*) FROM items i " VOR_ITEMS_ONLY_WHERE;
const char* const kCountAllItems = "SELECT COUNT(*) FROM items";

// How a page of the item list is found.
enum class ListForm {
  // Every item read, joined with its latest revision, filtered and sorted.
  Scan,
  // No search: the page's ids walked from an index in the order asked for
  // (the items' own, or latest_revisions' for the time), then only those
  // rows joined with their latest revisions; a page deep in the list skips
  // index entries, not joins.
  IdsFirst,
  // A search of three characters or more: the items the trigrams name, then
  // filtered and sorted as the scan does.
  Text,
  // A search that most items match: the items walked in the order asked for
  // (the items' own indexes, or latest_revisions' for the time), each
  // matched, until the page is full; no sort of every match.
  Walk,
};

// One text per order, direction and form, made once: the statement cache
// knows statements by the address of their text.
const char* ListItemsSql(VORVaultItemQuery::Sort sort, bool descending, ListForm form) {
  static const char* const kOrders[] = {"i.part_number", "i.id", "COALESCE(r.created_at, 0)",
                                        "i.state", "i.file_type"};
  static const std::vector<std::string> texts = [] {
    const std::string columns = "SELECT i.id, i.uuid, i.part_number, i.file_type, i.state, "
                                "i.checked_out_by, i.checked_out_at, r.number, r.created_at, "
                                "r.author, r.file_name ";
    std::vector<std::string> all;
    int sort = 0;
    for (const char* order : kOrders) {
      const bool byTime = sort++ == VORVaultItemQuery::ByLatestTime;
      for (const char* direction : {"", " DESC"}) {
        const std::string by = std::string(" ORDER BY ") + order + direction + ", i.id";
        const std::string ids =
            byTime ? std::string("SELECT l.item_id AS id FROM latest_revisions l CROSS JOIN "
                                 "items i ON i.id = l.item_id " VOR_ITEMS_ONLY_WHERE
                                 "ORDER BY l.created_at") +
                         direction + ", l.item_id"
                   : std::string("SELECT i.id FROM items i " VOR_ITEMS_ONLY_WHERE) + by;
        all.push_back(columns + VOR_ITEMS_FROM + by + " LIMIT ?5 OFFSET ?6");
        all.push_back(columns + "FROM (" + ids +
                      " LIMIT ?5 OFFSET ?6) page JOIN items i ON i.id = page.id " +
                      VOR_LATEST_REVISION + by);
        all.push_back(columns + VOR_ITEMS_FROM_TEXT + by + " LIMIT ?5 OFFSET ?6");
        all.push_back(byTime ? columns +
                                   "FROM latest_revisions l CROSS JOIN items i ON i.id = "
                                   "l.item_id " VOR_LATEST_REVISION VOR_ITEMS_WHERE
                                   "ORDER BY l.created_at" + direction +
                                   ", l.item_id LIMIT ?5 OFFSET ?6"
                             : all[all.size() - 3]);
      }
    }
    return all;
  }();
  int index = static_cast<int>(sort);
  if (index < 0 || index > 4) index = 0;
  return texts[static_cast<std::size_t>(index * 8 + (descending ? 4 : 0) + static_cast<int>(form))]
      .c_str();
}

// The phrase of FTS5's query language that finds text anywhere in a column:
// the text in double quotes, a quote in it doubled.
std::string TrigramPhrase(const std::string& text) {
  std::string phrase = "\"";
  for (char c : text) {
    if (c == '"') phrase += '"';
    phrase += c;
  }
  return phrase + '"';
}
#undef VOR_ITEMS_ONLY_WHERE
#undef VOR_ITEMS_FROM_TEXT
#undef VOR_ITEMS_FROM
#undef VOR_ITEMS_WHERE
#undef VOR_LATEST_REVISION
#undef VOR_LINK_COLUMNS
#undef VOR_ITEM_COLUMNS
#undef VOR_REVISION_COLUMNS

// Prepared statements kept for the life of the connection: an operation asks
// the same few questions again and again, and preparing one costs more than
// answering it.
class StatementCache {
public:
  ~StatementCache() { Clear(); }
  // A kept statement not in use, else a new one (kept when none is).
  sqlite3_stmt* Take(sqlite3* db, const char* sql, bool& kept) {
    auto found = _kept.find(sql);
    if (found != _kept.end() && !found->second.busy) {
      found->second.busy = true;
      kept = true;
      return found->second.stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return nullptr;
    }
    kept = found == _kept.end();
    if (kept) _kept.emplace(sql, Kept{stmt, true});
    return stmt;
  }
  // Back for the next use: reset, so that it holds no read of the file.
  void Give(const char* sql, sqlite3_stmt* stmt, bool kept) {
    if (!kept) {
      sqlite3_finalize(stmt);
      return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    _kept[sql].busy = false;
  }
  void Clear() {
    for (auto& [sql, kept] : _kept)
      sqlite3_finalize(kept.stmt);
    _kept.clear();
  }

private:
  struct Kept {
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
  };
  std::unordered_map<std::string, Kept> _kept;
};

// One statement in use, taken from the cache and given back to it when it
// goes out of scope.
class Statement {
public:
  Statement(StatementCache& cache, sqlite3* db, const char* sql) : _cache(cache), _sql(sql) {
    _stmt = cache.Take(db, sql, _kept);
  }
  ~Statement() {
    if (_stmt) _cache.Give(_sql, _stmt, _kept);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool Ok() const { return _stmt != nullptr; }
  Statement& Bind(int i, long long value) {
    sqlite3_bind_int64(_stmt, i, value);
    return *this;
  }
  Statement& Bind(int i, const std::string& value) {
    sqlite3_bind_text(_stmt, i, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // Empty text binds NULL (UUIDs and holders that are absent).
  Statement& BindOrNull(int i, const std::string& value) {
    if (value.empty()) {
      sqlite3_bind_null(_stmt, i);
      return *this;
    }
    return Bind(i, value);
  }
  int Step() { return sqlite3_step(_stmt); }
  long long Int(int column) const { return sqlite3_column_int64(_stmt, column); }
  // A state, revision or sheet number: one past int (a damaged or forged
  // index) reads as INT_MIN, which names no state and no revision, instead
  // of wrapping round to a meaningful one.
  int Small(int column) const {
    long long value = Int(column);
    return value < INT_MIN || value > INT_MAX ? INT_MIN : static_cast<int>(value);
  }
  std::string Text(int column) const {
    const unsigned char* text = sqlite3_column_text(_stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(_stmt, column)))
                : std::string();
  }

private:
  StatementCache& _cache;
  const char* _sql;
  bool _kept = false;
  sqlite3_stmt* _stmt = nullptr;
};

void ReadItem(const Statement& s, VORVaultItem& item) {
  item.id = s.Int(0);
  item.uuid = s.Text(1);
  item.partNumber = s.Text(2);
  item.fileType = s.Text(3);
  item.state = s.Small(4);
  item.checkedOutBy = s.Text(5);
  item.checkedOutAt = s.Int(6);
}

class SqliteVaultIndex : public VORIVaultIndex {
public:
  SqliteVaultIndex(sqlite3* db, std::string file) : _db(db), _file(std::move(file)) {}
  ~SqliteVaultIndex() override {
    if (_inTransaction) Rollback();
    _statements.Clear();
    sqlite3_close_v2(_db);
  }

  // Sets the index up: its schema is checked (and, in a new file, made)
  // before anything else, so that a file that is not an index, a damaged one
  // or one of a later schema is refused as it is; the journal becomes WAL
  // only then. A run that finds another setting a new vault up waits for it.
  HRESULT Prepare(int busyTimeoutMs) {
    _busyTimeoutMs = busyTimeoutMs;
    if (FAILED(Exec("PRAGMA foreign_keys=ON")) || FAILED(Exec("PRAGMA synchronous=FULL")))
      return Unreadable();
    if (FAILED(Begin())) return Unreadable();
    // What the file held before: a vault index names its schema from its
    // first change on, and an existing one that would be written to here
    // (its tables made anew) is checked whole first, so that a damaged index
    // is refused as it is instead of half-mended.
    long long tables = 0, before = 0, after = 0;
    std::string version;
    if (FAILED(Count("SELECT count(*) FROM sqlite_master", tables)) ||
        FAILED(Count("PRAGMA schema_version", before)) || FAILED(Exec(Schema())) ||
        FAILED(Count("PRAGMA schema_version", after)) || FAILED(GetMeta("schema", version))) {
      HRESULT hr = Unreadable();
      Rollback();
      return hr;
    }
    if (tables > 0 && version.empty()) {
      Rollback();
      return Fail(_file + ": not a vault index, or a damaged one (it names no schema); it was "
                          "left as it is");
    }
    if (tables > 0 && after != before) {
      Rollback();
      if (FAILED(CheckHealth())) return E_FAIL;
      if (FAILED(Begin())) return Unreadable();
      if (FAILED(Exec(Schema()))) {
        HRESULT hr = Unreadable();
        Rollback();
        return hr;
      }
    }
    if (!version.empty() && version != std::to_string(kSchemaVersion)) {
      Rollback();
      return Fail(_file + ": index of schema " + version + ", this tool reads schema " +
                  std::to_string(kSchemaVersion));
    }
    // Tables or triggers made anew in an index written before them: the
    // item list's tables get their rows from the items and revisions there.
    if (tables > 0 && after != before && FAILED(Exec(kFillListTables))) {
      HRESULT hr = Unreadable();
      Rollback();
      return hr;
    }
    // A new index keeps the pointers and the log from its first revision on;
    // one written before gets them from VORVault::UpgradeIndex.
    if (version.empty() && FAILED(SetMeta("links", "complete"))) {
      Rollback();
      return E_FAIL;
    }
    if (version.empty() && FAILED(SetMeta("schema", std::to_string(kSchemaVersion)))) {
      Rollback();
      return E_FAIL;
    }
    // Setting the index up is not an operation of its own: no checkpoint.
    if (sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      HRESULT hr = Unreadable();
      Rollback();
      return hr;
    }
    _inTransaction = false;
    // Switching to WAL needs the file to itself for a moment: while another
    // run holds it, SQLite answers busy at once (or keeps the old journal)
    // instead of waiting, so wait here, as long as a change would.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
    for (;;) {
      std::string mode;
      int rc = sqlite3_exec(
          _db, "PRAGMA journal_mode=WAL",
          [](void* out, int, char** values, char**) {
            if (values && values[0]) *static_cast<std::string*>(out) = values[0];
            return 0;
          },
          &mode, nullptr);
      if (rc == SQLITE_OK && mode == "wal") return S_OK;
      if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) return Unreadable();
      if (std::chrono::steady_clock::now() >= deadline)
        return Fail(_file + ": the vault is busy (another run is changing it); try again");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Reading only: the schema is checked, nothing is written.
  HRESULT PrepareForReading() {
    std::string version;
    if (FAILED(GetMeta("schema", version))) return Unreadable();
    if (version != std::to_string(kSchemaVersion))
      return Fail(_file + ": index of schema " + (version.empty() ? "(none)" : version) +
                  ", this tool reads schema " + std::to_string(kSchemaVersion));
    long long listTables = 0;
    if (FAILED(Count("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                     "('latest_revisions', 'items_text')",
                     listTables)))
      return Unreadable();
    _listTables = listTables == 2;
    return S_OK;
  }

  // The whole check reads every page of the index: on a large vault that is
  // most of what a small change costs. It is skipped when the index files are
  // as they were recorded after the last sound check or change made here
  // (index.sqlite.checked beside the index); a write by anything else, a
  // copied or replaced file, or a missing or unreadable record has it run.
  HRESULT CheckHealth() override {
    timespec latest {};
    const std::string state = IndexFilesState(_file, latest);
    std::string recorded;
    if (!state.empty() && SUCCEEDED(VORReadFile(RecordFile(), recorded)) && recorded == state) {
      _sound = state;
      return S_OK;
    }
    _sound.clear();
    ++ChecksMade();
    std::string result;
    int rc = sqlite3_exec(
        _db, "PRAGMA quick_check(1)",
        [](void* out, int, char** values, char**) {
          if (values && values[0]) *static_cast<std::string*>(out) = values[0];
          return 0;
        },
        &result, nullptr);
    if (rc == SQLITE_OK && result == "ok") {
      // The state taken before the check: a write during it shows later.
      if (!state.empty()) Record(state, latest);
      return S_OK;
    }
    if (rc != SQLITE_OK) return Unreadable();
    // "*** in database main ***\nPage 6: ..." on one line.
    const std::string heading = "*** in database main ***";
    if (result.rfind(heading, 0) == 0) result.erase(0, heading.size());
    for (char& c : result)
      if (c == '\n') c = ' ';
    while (!result.empty() && result.front() == ' ')
      result.erase(0, 1);
    return Fail(_file + ": not a vault index, or a damaged one (" + result +
                "); it was left as it is");
  }

  HRESULT Begin() override {
    if (_inTransaction) return Fail("a change of the vault is already under way");
    int rc = sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
      return Fail(_file + ": the vault is busy (another run is changing it); try again");
    if (rc != SQLITE_OK) return SqlFail();
    _inTransaction = true;
    // Another run (or anything else) wrote the index since it was found
    // sound: this change is not recorded, so the next run checks it.
    if (!_sound.empty()) {
      timespec latest {};
      if (IndexFilesState(_file, latest) != _sound) _sound.clear();
    }
    return S_OK;
  }
  HRESULT Commit() override {
    if (!_inTransaction) return Fail("no change of the vault is under way");
    if (VORVaultFaults::Hit("commit the index")) {
      Rollback();
      return Fail(_file + ": the index could not be written (commit failed: injected fault)");
    }
    if (sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::string why = Problem();
      Rollback();
      return Fail(why);
    }
    _inTransaction = false;
    if (!_sound.empty()) RecordChange();
    return S_OK;
  }
  void Rollback() override {
    if (!_inTransaction) return;
    sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    _inTransaction = false;
  }
  const std::string& LastError() const override { return _error; }

  HRESULT FindItemById(long long id, VORVaultItem& item) override {
    Statement s(_statements, _db, kFindItemById);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, id);
    return StepItem(s, item);
  }
  HRESULT FindItemByUuid(const std::string& uuid, VORVaultItem& item) override {
    if (uuid.empty()) return S_FALSE;
    Statement s(_statements, _db, kFindItemByUuid);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, uuid);
    return StepItem(s, item);
  }
  HRESULT FindItemByPartNumber(const std::string& partNumber, VORVaultItem& item) override {
    Statement s(_statements, _db, kFindItemByPartNumber);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, partNumber);
    return StepItem(s, item);
  }
  HRESULT Items(std::vector<VORVaultItem>& items) override {
    Statement s(_statements, _db, kAllItems);
    if (!s.Ok()) return SqlFail();
    items.clear();
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
      VORVaultItem item;
      ReadItem(s, item);
      items.push_back(std::move(item));
    }
    return rc == SQLITE_DONE ? S_OK : SqlFail();
  }
  HRESULT SaveItem(VORVaultItem& item) override {
    if (FAILED(Checkpoint("write an item"))) return E_FAIL;
    if (item.id == 0) {
      Statement s(_statements, _db, kInsertItem);
      if (!s.Ok()) return SqlFail();
      s.BindOrNull(1, item.uuid).Bind(2, item.partNumber).Bind(3, item.fileType);
      s.Bind(4, item.state).BindOrNull(5, item.checkedOutBy).Bind(6, item.checkedOutAt);
      if (s.Step() != SQLITE_DONE) return SqlFail();
      item.id = sqlite3_last_insert_rowid(_db);
      return S_OK;
    }
    Statement s(_statements, _db, kUpdateItem);
    if (!s.Ok()) return SqlFail();
    s.BindOrNull(1, item.uuid).Bind(2, item.partNumber).Bind(3, item.fileType);
    s.Bind(4, item.state).BindOrNull(5, item.checkedOutBy).Bind(6, item.checkedOutAt);
    s.Bind(7, item.id);
    if (s.Step() != SQLITE_DONE) return SqlFail();
    return sqlite3_changes(_db) == 1 ? S_OK : Fail("no item " + std::to_string(item.id));
  }

  HRESULT Revisions(long long itemId, std::vector<VORVaultRevision>& revisions) override {
    revisions.clear();
    return VisitRevisions(itemId, kRevisionsOldestFirst, [&](const VORVaultRevision& r) {
      revisions.push_back(r);
      return S_OK;
    });
  }
  HRESULT EachRevision(long long itemId,
                       const std::function<HRESULT(const VORVaultRevision&)>& visit) override {
    return VisitRevisions(itemId, kRevisionsNewestFirst, visit);
  }
  HRESULT AddRevision(const VORVaultRevision& r) override {
    if (FAILED(Checkpoint("write a revision"))) return E_FAIL;
    Statement s(_statements, _db, kInsertRevision);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, r.itemId).Bind(2, r.number).Bind(3, r.fileName).Bind(4, r.hash).Bind(5, r.size);
    s.Bind(6, r.author).Bind(7, r.createdAt).Bind(8, r.comment);
    return s.Step() == SQLITE_DONE ? S_OK : SqlFail();
  }
  HRESULT Previews(long long itemId, int revision,
                   std::vector<VORVaultPreview>& previews) override {
    Statement s(_statements, _db, kPreviewsOfRevision);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, itemId).Bind(2, revision);
    previews.clear();
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
      VORVaultPreview p;
      p.itemId = s.Int(0);
      p.revision = s.Small(1);
      p.format = s.Text(2);
      p.sheet = s.Small(3);
      p.fileName = s.Text(4);
      p.hash = s.Text(5);
      previews.push_back(std::move(p));
    }
    return rc == SQLITE_DONE ? S_OK : SqlFail();
  }
  HRESULT AddPreview(const VORVaultPreview& p) override {
    if (FAILED(Checkpoint("write a preview"))) return E_FAIL;
    Statement s(_statements, _db, kInsertPreview);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, p.itemId).Bind(2, p.revision).Bind(3, p.format).Bind(4, p.sheet);
    s.Bind(5, p.fileName).Bind(6, p.hash);
    return s.Step() == SQLITE_DONE ? S_OK : SqlFail();
  }

  HRESULT FindWorkspaceFile(const std::string& path, VORVaultWorkspaceFile& file) override {
    Statement s(_statements, _db, kFindWorkspaceFile);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, path);
    int rc = s.Step();
    if (rc == SQLITE_DONE) return S_FALSE;
    if (rc != SQLITE_ROW) return SqlFail();
    file.path = s.Text(0);
    file.itemId = s.Int(1);
    file.revision = s.Small(2);
    return S_OK;
  }
  HRESULT WorkspaceFiles(std::vector<VORVaultWorkspaceFile>& files) override {
    Statement s(_statements, _db, kAllWorkspaceFiles);
    return ReadWorkspaceFiles(s, files);
  }
  HRESULT WorkspaceFilesOfItem(long long itemId,
                               std::vector<VORVaultWorkspaceFile>& files) override {
    Statement s(_statements, _db, kWorkspaceFilesOfItem);
    if (s.Ok()) s.Bind(1, itemId);
    return ReadWorkspaceFiles(s, files);
  }
  HRESULT EachNamedHash(const std::function<HRESULT(const std::string& hash)>& visit) override {
    Statement s(_statements, _db, kNamedHashes);
    if (!s.Ok()) return SqlFail();
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
      if (HRESULT hr = visit(s.Text(0)); FAILED(hr)) return hr;
    return rc == SQLITE_DONE ? S_OK : SqlFail();
  }
  HRESULT SaveWorkspaceFile(const VORVaultWorkspaceFile& file) override {
    if (FAILED(Checkpoint("write a workspace file"))) return E_FAIL;
    Statement s(_statements, _db, kSaveWorkspaceFile);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, file.path).Bind(2, file.itemId).Bind(3, file.revision);
    return s.Step() == SQLITE_DONE ? S_OK : SqlFail();
  }

  HRESULT GetMeta(const std::string& key, std::string& value) override {
    Statement s(_statements, _db, kGetMeta);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, key);
    int rc = s.Step();
    if (rc == SQLITE_DONE) {
      value.clear();
      return S_FALSE;
    }
    if (rc != SQLITE_ROW) return SqlFail();
    value = s.Text(0);
    return S_OK;
  }
  HRESULT SetMeta(const std::string& key, const std::string& value) override {
    Statement s(_statements, _db, kSetMeta);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, key).Bind(2, value);
    return s.Step() == SQLITE_DONE ? S_OK : SqlFail();
  }

  HRESULT MetaKeys(std::vector<std::string>& keys) override {
    Statement s(_statements, _db, kMetaKeys);
    if (!s.Ok()) return SqlFail();
    keys.clear();
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
      keys.push_back(s.Text(0));
    return rc == SQLITE_DONE ? S_OK : SqlFail();
  }

  HRESULT ListItems(const VORVaultItemQuery& query, std::vector<VORVaultItemSummary>& items,
                    long long* total) override {
    const std::string pattern = VORVaultLikePattern(query.match);
    // An index opened for reading that was written before the item list's
    // tables existed answers by reading every item, as it did then.
    const bool listTables = _listTables && !VORVaultListItemsByScan();
    const bool text = !pattern.empty() && listTables && VORVaultTextHasTrigrams(query.match);
    ListForm form = text                ? ListForm::Text
                          : !pattern.empty()  ? ListForm::Scan
                          : listTables || query.sort != VORVaultItemQuery::ByLatestTime
                              ? ListForm::IdsFirst
                              : ListForm::Scan;
    const std::string phrase = text ? TrigramPhrase(query.match) : std::string();
    auto bind = [&](Statement& s) {
      s.Bind(1, static_cast<long long>(query.state)).Bind(2, query.holder);
      s.Bind(3, query.fileType).Bind(4, pattern);
      if (text) s.Bind(7, phrase);
    };
    if (total) {
      const bool all = pattern.empty() && query.state < 0 && query.holder.empty() &&
                       query.fileType.empty();
      Statement count(_statements, _db,
                      all                ? kCountAllItems
                      : pattern.empty()  ? kCountItemsOnly
                      : text             ? kCountItemsText
                                         : kCountItems);
      if (!count.Ok()) return SqlFail();
      if (!all) bind(count);
      if (count.Step() != SQLITE_ROW) return SqlFail();
      *total = count.Int(0);
    }
    // Looking the matches up costs what they are; walking the items in order
    // costs the items passed before the page is full: about (offset + limit)
    // times items / matches. The larger id stands for the number of items
    // (ids are given in turn, items never removed).
    if (text && total && *total > 0 && query.limit >= 0) {
      long long items = 0;
      if (FAILED(Count("SELECT MAX(id) FROM items", items))) return E_FAIL;
      const double reach = static_cast<double>(query.limit) + (query.offset > 0 ? query.offset : 0);
      if (static_cast<double>(*total) * static_cast<double>(*total) >
          reach * static_cast<double>(items))
        form = ListForm::Walk;
    }
    Statement s(_statements, _db, ListItemsSql(query.sort, query.descending, form));
    if (!s.Ok()) return SqlFail();
    bind(s);
    s.Bind(5, query.limit < 0 ? -1LL : query.limit).Bind(6, query.offset < 0 ? 0LL : query.offset);
    items.clear();
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
      VORVaultItemSummary summary;
      ReadItem(s, summary.item);
      summary.latestRevision = s.Small(7) < 0 ? 0 : s.Small(7);
      summary.latestTime = s.Int(8);
      summary.latestAuthor = s.Text(9);
      summary.latestFile = s.Text(10);
      items.push_back(std::move(summary));
    }
    return rc == SQLITE_DONE ? S_OK : SqlFail();
  }

  HRESULT AddLink(const VORVaultLink& l) override {
    if (FAILED(Checkpoint("write a link"))) return E_FAIL;
    Statement s(_statements, _db, kInsertLink);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, l.parentItemId).Bind(2, l.parentRevision).Bind(3, l.ordinal);
    s.Bind(4, l.childItemId).Bind(5, l.childRevision).Bind(6, l.childFile).Bind(7, l.kind);
    s.Bind(8, l.instanceName).Bind(9, l.quantity).Bind(10, l.position);
    return s.Step() == SQLITE_DONE ? S_OK : SqlFail();
  }
  HRESULT LinksOf(long long parentItemId, int parentRevision,
                  std::vector<VORVaultLink>& links) override {
    Statement s(_statements, _db, kLinksOf);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, parentItemId).Bind(2, parentRevision);
    links.clear();
    return StepLinks(s, [&](const VORVaultLink& link) {
      links.push_back(link);
      return S_OK;
    });
  }
  HRESULT EachLinkTo(long long childItemId, bool latestParentRevisionsOnly,
                     const std::function<HRESULT(const VORVaultLink&)>& visit) override {
    Statement s(_statements, _db, kLinksTo);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, childItemId).Bind(2, latestParentRevisionsOnly ? 1LL : 0LL);
    return StepLinks(s, visit);
  }

  HRESULT AddOperation(VORVaultOperation& o) override {
    if (FAILED(Checkpoint("write an operation"))) return E_FAIL;
    Statement s(_statements, _db, kInsertOperation);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, o.time).Bind(2, o.user).Bind(3, o.operation).Bind(4, o.itemId);
    s.Bind(5, o.revision).Bind(6, o.detail);
    if (s.Step() != SQLITE_DONE) return SqlFail();
    o.id = sqlite3_last_insert_rowid(_db);
    return S_OK;
  }
  HRESULT EachOperation(const VORVaultOperationQuery& query,
                        const std::function<HRESULT(const VORVaultOperation&)>& visit) override {
    Statement s(_statements, _db, kOperations);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, query.since).Bind(2, query.user).Bind(3, query.limit < 0 ? -1LL : query.limit);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
      VORVaultOperation o;
      o.id = s.Int(0);
      o.time = s.Int(1);
      o.user = s.Text(2);
      o.operation = s.Text(3);
      o.itemId = s.Int(4);
      o.revision = s.Small(5);
      o.detail = s.Text(6);
      if (HRESULT hr = visit(o); FAILED(hr)) return hr;
    }
    return rc == SQLITE_DONE ? S_OK : SqlFail();
  }

private:
  std::string RecordFile() const { return _file + ".checked"; }
  // Keeps state as the sound one, and writes it down when the clock is past
  // its times; a record that cannot be written leaves the next run to check.
  void Record(const std::string& state, const timespec& latest) {
    _sound.clear();
    if (VORWriteGroup::IsOpen() || !ClockPast(latest)) return;
    std::string ignored;
    if (SUCCEEDED(VORWriteFileAtomic(RecordFile(), state, ignored))) _sound = state;
  }
  // After a change of a sound index: the log is moved into the index and
  // emptied (as the last run to close it would do), so that the state
  // recorded is the one the next run finds. A reader that holds the log
  // keeps it: then the state recorded is not found again and the check runs.
  void RecordChange() {
    sqlite3_busy_timeout(_db, 0);
    sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(_db, _busyTimeoutMs);
    timespec latest {};
    const std::string state = IndexFilesState(_file, latest);
    if (state.empty()) {
      _sound.clear();
      return;
    }
    Record(state, latest);
  }
  HRESULT Fail(std::string error) {
    _error = std::move(error);
    return E_FAIL;
  }
  // A failure to read the index at all: the file is not one, or is damaged.
  HRESULT Unreadable() {
    int code = sqlite3_errcode(_db);
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
      return Fail(_file + ": not a vault index, or a damaged one (" + sqlite3_errmsg(_db) +
                  "); it was left as it is");
    return _error.empty() ? SqlFail() : E_FAIL;
  }
  // What the last call of SQLite said, naming the index; a device that is full
  // (SQLite's "database or disk is full", or an I/O error of a write that
  // found no room) is said plainly, with the vault folder.
  std::string Problem(const char* message = nullptr) const {
    int code = sqlite3_errcode(_db);
    if (code == SQLITE_FULL || (code == SQLITE_IOERR && sqlite3_system_errno(_db) == ENOSPC)) {
      std::size_t slash = _file.find_last_of('/');
      return "no space left on the device (" +
             (slash == std::string::npos ? _file : _file.substr(0, slash)) + ")";
    }
    return _file + ": " + (message ? message : sqlite3_errmsg(_db));
  }
  HRESULT SqlFail() { return Fail(Problem()); }
  // The one number a statement answers.
  HRESULT Count(const char* sql, long long& value) {
    Statement s(_statements, _db, sql);
    if (!s.Ok() || s.Step() != SQLITE_ROW) return SqlFail();
    value = s.Int(0);
    return S_OK;
  }
  HRESULT Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return S_OK;
    std::string why = Problem(message);
    sqlite3_free(message);
    return Fail(why);
  }
  HRESULT Checkpoint(const char* step) {
    if (!_inTransaction) return Fail(std::string("cannot ") + step + " outside a change");
    if (VORVaultFaults::Hit(step)) return Fail(_file + ": cannot " + step + " (injected fault)");
    return S_OK;
  }
  HRESULT ReadWorkspaceFiles(Statement& s, std::vector<VORVaultWorkspaceFile>& files) {
    if (!s.Ok()) return SqlFail();
    files.clear();
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
      files.push_back({s.Text(0), s.Int(1), s.Small(2)});
    return rc == SQLITE_DONE ? S_OK : SqlFail();
  }
  // sql: one of the two orders of the revisions of an item.
  HRESULT VisitRevisions(long long itemId, const char* sql,
                         const std::function<HRESULT(const VORVaultRevision&)>& visit) {
    Statement s(_statements, _db, sql);
    if (!s.Ok()) return SqlFail();
    s.Bind(1, itemId);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
      VORVaultRevision r;
      r.itemId = s.Int(0);
      r.number = s.Small(1);
      r.fileName = s.Text(2);
      r.hash = s.Text(3);
      r.size = s.Int(4);
      r.author = s.Text(5);
      r.createdAt = s.Int(6);
      r.comment = s.Text(7);
      if (HRESULT hr = visit(r); FAILED(hr)) return hr;
    }
    return rc == SQLITE_DONE ? S_OK : SqlFail();
  }
  HRESULT StepLinks(Statement& s, const std::function<HRESULT(const VORVaultLink&)>& visit) {
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
      VORVaultLink l;
      l.parentItemId = s.Int(0);
      l.parentRevision = s.Small(1);
      l.ordinal = s.Small(2);
      l.childItemId = s.Int(3);
      l.childRevision = s.Small(4);
      l.childFile = s.Text(5);
      l.kind = s.Text(6);
      l.instanceName = s.Text(7);
      l.quantity = s.Small(8);
      l.position = s.Text(9);
      if (HRESULT hr = visit(l); FAILED(hr)) return hr;
    }
    return rc == SQLITE_DONE ? S_OK : SqlFail();
  }
  HRESULT StepItem(Statement& s, VORVaultItem& item) {
    int rc = s.Step();
    if (rc == SQLITE_DONE) return S_FALSE;
    if (rc != SQLITE_ROW) return SqlFail();
    ReadItem(s, item);
    return S_OK;
  }

  sqlite3* _db;
  StatementCache _statements;
  std::string _file;
  std::string _error;
  bool _inTransaction = false;
  int _busyTimeoutMs = 0;
  // Whether the index has the item list's tables: always once set up for
  // changes; an index only read may have been written before them.
  bool _listTables = true;
  // The state of the index files last found sound (by the check, or after
  // a change of a sound index); empty when it is not known to be sound.
  std::string _sound;
};

} // namespace

std::string VORVaultStateName(int state) {
  switch (state) {
  case VORVaultStateNew:
    return "new";
  case VORVaultStateCheckedIn:
    return "checked in";
  case VORVaultStateCheckedOut:
    return "checked out";
  case VORVaultStateReleased:
    return "released";
  case VORVaultStateFrozen:
    return "frozen";
  default:
    return "state " + std::to_string(state);
  }
}

int VORSqliteVaultIndexChecksMade() {
  return ChecksMade();
}

std::vector<std::string> VORSqliteVaultIndexLookups() {
  return {kFindItemById,         kFindItemByUuid,
          kFindItemByPartNumber, kUpdateItem,
          kRevisionsOldestFirst, kRevisionsNewestFirst,
          kPreviewsOfRevision,   kFindWorkspaceFile,
          kWorkspaceFilesOfItem, kGetMeta};
}

std::vector<std::string> VORSqliteVaultIndexListLookups() {
  std::vector<std::string> statements{kCountItemsText};
  for (int sort = 0; sort <= 4; ++sort)
    for (bool descending : {false, true}) {
      const auto order = static_cast<VORVaultItemQuery::Sort>(sort);
      statements.push_back(ListItemsSql(order, descending, ListForm::Text));
      if (order == VORVaultItemQuery::ByLatestTime) {
        statements.push_back(ListItemsSql(order, descending, ListForm::IdsFirst));
        statements.push_back(ListItemsSql(order, descending, ListForm::Walk));
      }
    }
  return statements;
}

namespace {

  // The index is a regular file of the vault folder: a FIFO would block its
  // reads for ever, and a link would put the index somewhere else.
bool IsIndexFileKind(const std::string& file, std::string& error) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error = file + ": the vault index is " +
            (S_ISLNK(info.st_mode)   ? "a symbolic link"
             : S_ISDIR(info.st_mode) ? "a folder"
                                     : "not a regular file") +
            "; it was left as it is";
    return false;
  }
  return true;
}

// A file: URI of a path, every byte but the plain ones escaped.
std::string FileUri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

} // namespace

HRESULT VOROpenSqliteVaultIndexForReading(const std::string& file, bool immutable,
                                          std::unique_ptr<VORIVaultIndex>& index,
                                          std::string& error) {
  if (!IsIndexFileKind(file, error)) return E_FAIL;
  // Changes committed to the journal and not yet into the index (a copy
  // taken while a run had the vault open): an immutable read would not see
  // them. With the journal's index file beside it, SQLite reads them without
  // making anything; without it, they cannot be read here.
  if (immutable) {
    std::error_code ec;
    const auto journal = std::filesystem::file_size(file + "-wal", ec);
    if (!ec && journal > 0) {
      if (!std::filesystem::exists(file + "-shm", ec)) {
        error = file + ": its journal (index.sqlite-wal) holds changes that are not in the "
                       "index yet, and the read-only folder cannot take the file needed to "
                       "read them; open the vault once where its folder can be written";
        return E_FAIL;
      }
      immutable = false;
    }
  }
  std::string uri = FileUri(file) + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(
      uri.c_str(), &db,
      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc != SQLITE_OK) {
    error = file + ": the vault index cannot be opened (" +
            (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ")";
    sqlite3_close_v2(db);
    return E_FAIL;
  }
  sqlite3_extended_result_codes(db, 0);
  auto opened = std::make_unique<SqliteVaultIndex>(db, file);
  if (FAILED(opened->PrepareForReading())) {
    error = opened->LastError();
    return E_FAIL;
  }
  index = std::move(opened);
  return S_OK;
}

HRESULT VOROpenSqliteVaultIndex(const std::string& file, int busyTimeoutMs,
                                std::unique_ptr<VORIVaultIndex>& index, std::string& error) {
  if (!IsIndexFileKind(file, error)) return E_FAIL;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                               SQLITE_OPEN_NOFOLLOW,
                           nullptr);
  if (rc != SQLITE_OK) {
    error = file + ": the vault index cannot be opened (" +
            (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ")";
    sqlite3_close_v2(db);
    return E_FAIL;
  }
  sqlite3_busy_timeout(db, busyTimeoutMs);
  sqlite3_extended_result_codes(db, 0);
  auto opened = std::make_unique<SqliteVaultIndex>(db, file);
  if (FAILED(opened->Prepare(busyTimeoutMs))) {
    error = opened->LastError();
    return E_FAIL;
  }
  index = std::move(opened);
  return S_OK;
}
