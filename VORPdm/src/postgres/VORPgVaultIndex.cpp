// The vault index on a PostgreSQL server. Clients change it at once: one
// transaction per operation (READ COMMITTED), and every item an operation
// reads inside it is locked (SELECT ... FOR UPDATE) until it commits, so that
// two clients racing for one item are served one after the other and the
// second reads what the first wrote ("checked out by ..."). Items of
// different operations do not wait for each other. A wait for a locked row
// ends after the busy timeout. Every value reaches SQL as a bound parameter.
#include "VORPgVault.h"

#include "VORPgConnection.h"
#include "VORVaultFaults.h"

#include <functional>

using VORPg::Connection;
using VORPg::Param;
using VORPg::Result;

namespace {

constexpr int kSchemaVersion = 2;
// The advisory lock that serialises setting a vault's tables up or upgrading them.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7301984450127)";

// Each schema's statements, from an empty database (index 0: schema 1). A
// later schema appends its own statements, which bring schema N-1 to N.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE vault_schema (
  version integer NOT NULL
);
INSERT INTO vault_schema (version) VALUES (1);
CREATE TABLE meta (
  key   text PRIMARY KEY,
  value text NOT NULL
);
CREATE TABLE items (
  id             bigserial PRIMARY KEY,
  uuid           text UNIQUE,
  part_number    text NOT NULL UNIQUE,
  file_type      text NOT NULL,
  state          integer NOT NULL,
  checked_out_by text,
  checked_out_at bigint NOT NULL DEFAULT 0
);
CREATE TABLE revisions (
  item_id    bigint NOT NULL REFERENCES items(id),
  number     integer NOT NULL,
  file_name  text NOT NULL,
  hash       text NOT NULL,
  size       bigint NOT NULL,
  author     text NOT NULL,
  created_at bigint NOT NULL,
  comment    text NOT NULL DEFAULT '',
  PRIMARY KEY (item_id, number)
);
CREATE INDEX revisions_hash ON revisions (hash);
CREATE TABLE previews (
  item_id   bigint NOT NULL,
  revision  integer NOT NULL,
  format    text NOT NULL,
  sheet     integer NOT NULL DEFAULT 0,
  file_name text NOT NULL,
  hash      text NOT NULL,
  PRIMARY KEY (item_id, revision, format, sheet),
  FOREIGN KEY (item_id, revision) REFERENCES revisions(item_id, number)
);
CREATE INDEX previews_hash ON previews (hash);
CREATE TABLE workspace_files (
  path     text PRIMARY KEY,
  item_id  bigint NOT NULL REFERENCES items(id),
  revision integer NOT NULL
);
CREATE INDEX workspace_files_item ON workspace_files (item_id);
CREATE TABLE stored_files (
  hash   text PRIMARY KEY,
  size   bigint NOT NULL,
  chunks integer NOT NULL
);
CREATE TABLE stored_chunks (
  hash   text NOT NULL REFERENCES stored_files(hash) ON DELETE CASCADE,
  number integer NOT NULL,
  codec  smallint NOT NULL,
  size   integer NOT NULL,
  data   bytea NOT NULL,
  PRIMARY KEY (hash, number)
);
)sql",
    // Schema 2: the pointers of stored revisions (where-used, baselines) and
    // the log of operations. VORVault::UpgradeIndex fills both for the
    // revisions stored before.
    R"sql(
CREATE TABLE links (
  parent_item_id  bigint NOT NULL,
  parent_revision integer NOT NULL,
  ordinal         integer NOT NULL,
  child_item_id   bigint NOT NULL DEFAULT 0,
  child_revision  integer NOT NULL DEFAULT 0,
  child_file      text NOT NULL,
  kind            text NOT NULL,
  instance_name   text NOT NULL DEFAULT '',
  quantity        integer NOT NULL DEFAULT 1,
  position        text NOT NULL DEFAULT '',
  PRIMARY KEY (parent_item_id, parent_revision, ordinal),
  FOREIGN KEY (parent_item_id, parent_revision) REFERENCES revisions(item_id, number)
);
CREATE INDEX links_by_child ON links (child_item_id, parent_item_id, parent_revision, ordinal);
CREATE TABLE operations (
  id        bigserial PRIMARY KEY,
  time      bigint NOT NULL,
  user_name text NOT NULL,
  operation text NOT NULL,
  item_id   bigint NOT NULL DEFAULT 0,
  revision  integer NOT NULL DEFAULT 0,
  detail    text NOT NULL DEFAULT ''
);
CREATE INDEX operations_by_time ON operations (time, id);
)sql",
};
static_assert(sizeof(kMigrations) / sizeof(kMigrations[0]) == kSchemaVersion);

// The item list's own table: per item, its part number and its latest
// revision (number, time, author, file name; 0 and empty without one), so
// that a search reads one table, through its trigram indexes or whole, and
// the order by time walks an index of its own, instead of joining every
// item with its latest revision. The triggers keep it in step with every
// write of items and revisions, whichever client writes (vault_relist writes
// with the rights of the role that made it, the tables' owner: a team's role
// needs no right on the table to check in, only to read it). A vault gains
// it, filled for the items already there, the first time a tool that knows
// it opens the vault with a role that may make it (under the schema lock,
// the triggers made before the rows are read, so that no write slips
// between); its rows are the same for every schema that has items and
// revisions: no schema of its own. (A table of an earlier form, with the
// time and file name only, gets the other columns.)
const char* const kListTables = R"sql(
CREATE TABLE IF NOT EXISTS latest_revisions (
  item_id     bigint PRIMARY KEY,
  part_number text NOT NULL DEFAULT '',
  number      integer NOT NULL DEFAULT 0,
  created_at  bigint NOT NULL DEFAULT 0,
  author      text NOT NULL DEFAULT '',
  file_name   text NOT NULL DEFAULT ''
);
ALTER TABLE latest_revisions ADD COLUMN IF NOT EXISTS part_number text NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS number integer NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS author text NOT NULL DEFAULT '';
CREATE INDEX IF NOT EXISTS latest_revisions_by_time ON latest_revisions (created_at, item_id);
CREATE INDEX IF NOT EXISTS latest_revisions_by_time_desc
  ON latest_revisions (created_at DESC, item_id);
CREATE OR REPLACE FUNCTION vault_relist(bigint) RETURNS void LANGUAGE sql AS $$
  DELETE FROM latest_revisions
    WHERE item_id = $1 AND NOT EXISTS (SELECT 1 FROM items WHERE id = $1);
  INSERT INTO latest_revisions (item_id, part_number, number, created_at, author, file_name)
    SELECT i.id, i.part_number, COALESCE(r.number, 0), COALESCE(r.created_at, 0),
           COALESCE(r.author, ''), COALESCE(r.file_name, '') FROM items i
    LEFT JOIN revisions r ON r.item_id = i.id
      AND r.number = (SELECT max(number) FROM revisions WHERE item_id = i.id)
    WHERE i.id = $1
  ON CONFLICT (item_id) DO UPDATE SET part_number = excluded.part_number,
    number = excluded.number, created_at = excluded.created_at, author = excluded.author,
    file_name = excluded.file_name;
$$;
CREATE OR REPLACE FUNCTION vault_item_relisted() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN PERFORM vault_relist(OLD.id); END IF;
  IF TG_OP <> 'DELETE' THEN PERFORM vault_relist(NEW.id); END IF;
  RETURN NULL;
END $$;
CREATE OR REPLACE FUNCTION vault_revision_relisted() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN PERFORM vault_relist(OLD.item_id); END IF;
  IF TG_OP <> 'DELETE' THEN PERFORM vault_relist(NEW.item_id); END IF;
  RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS items_listed ON items;
CREATE TRIGGER items_listed AFTER INSERT OR DELETE ON items
  FOR EACH ROW EXECUTE FUNCTION vault_item_relisted();
DROP TRIGGER IF EXISTS items_relisted ON items;
CREATE TRIGGER items_relisted AFTER UPDATE OF id, part_number ON items FOR EACH ROW
  WHEN (OLD.id IS DISTINCT FROM NEW.id OR OLD.part_number IS DISTINCT FROM NEW.part_number)
  EXECUTE FUNCTION vault_item_relisted();
DROP TRIGGER IF EXISTS revisions_listed ON revisions;
CREATE TRIGGER revisions_listed
  AFTER INSERT OR DELETE OR UPDATE OF item_id, number, file_name, created_at, author
  ON revisions FOR EACH ROW EXECUTE FUNCTION vault_revision_relisted();
DELETE FROM latest_revisions WHERE item_id NOT IN (SELECT id FROM items);
INSERT INTO latest_revisions (item_id, part_number, number, created_at, author, file_name)
  SELECT i.id, i.part_number, COALESCE(r.number, 0), COALESCE(r.created_at, 0),
         COALESCE(r.author, ''), COALESCE(r.file_name, '') FROM items i
  LEFT JOIN revisions r ON r.item_id = i.id
    AND r.number = (SELECT max(number) FROM revisions WHERE item_id = i.id)
ON CONFLICT (item_id) DO UPDATE SET part_number = excluded.part_number,
  number = excluded.number, created_at = excluded.created_at, author = excluded.author,
  file_name = excluded.file_name;
DO $$ BEGIN
  EXECUTE format('ALTER FUNCTION vault_relist(bigint) SECURITY DEFINER SET search_path = %I, pg_temp',
                 current_schema());
END $$;
)sql";
// The trigram indexes a search of three characters or more is looked up in
// (pg_trgm, which the database's owner may add in PostgreSQL 15). Where it
// cannot be had, the search reads the table whole, with the same answer.
// Each write goes into the index at once (fastupdate off): a list of
// pending entries would be read whole by every search until a vacuum.
const char* const kTrigramIndexes = R"sql(
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX IF NOT EXISTS latest_revisions_part_number_trgm
  ON latest_revisions USING gin (part_number gin_trgm_ops) WITH (fastupdate = off);
CREATE INDEX IF NOT EXISTS latest_revisions_file_name_trgm
  ON latest_revisions USING gin (file_name gin_trgm_ops) WITH (fastupdate = off);
DROP INDEX IF EXISTS items_part_number_trgm;
)sql";

// What the database has of the item list's table: complete (of this form),
// readable by this role, with its trigram indexes.
bool ListTableState(Connection& db, bool& complete, bool& readable, bool& trigrams,
                    std::string& error) {
  Result r = db.Exec(
      "SELECT (SELECT count(*) FROM pg_attribute WHERE attrelid = "
      "to_regclass('latest_revisions') AND attname IN ('part_number', 'number', 'author') "
      "AND NOT attisdropped) = 3, "
      "COALESCE(has_table_privilege(to_regclass('latest_revisions'), 'SELECT'), false), "
      "to_regclass('latest_revisions_part_number_trgm') IS NOT NULL");
  if (!r.Ok()) {
    error = db.Explain(r);
    return false;
  }
  complete = r.Text(0, 0) == "t";
  readable = r.Text(0, 1) == "t";
  trigrams = r.Text(0, 2) == "t";
  return true;
}

// Makes the item list's table when the vault has none (and, when asked,
// the trigram indexes when they are missing); made: whether anything was.
// ready: whether the item list can read it now. A database that does not
// let it be made (a role without the right: a team's role, until the owner
// opens the vault once) leaves the vault as it was, and a role not granted
// the reading of the table answers by reading every item: neither is an
// error.
HRESULT PrepareListTables(Connection& db, bool trigrams, bool& ready, bool& made,
                          std::string& error) {
  ready = made = false;
  bool complete = false, readable = false, hasTrigrams = false;
  if (!ListTableState(db, complete, readable, hasTrigrams, error)) return E_FAIL;
  if (complete && (hasTrigrams || !trigrams)) {
    ready = readable;
    return S_OK;
  }
  auto rollback = [&] { Result r = db.Exec("ROLLBACK"); };
  Result begin = db.Exec("BEGIN");
  if (!begin.Ok()) {
    error = db.Explain(begin);
    return E_FAIL;
  }
  if (Result lock = db.Exec(kSchemaLock); !lock.Ok()) {
    error = db.Explain(lock);
    rollback();
    return E_FAIL;
  }
  // Another client may have made it meanwhile.
  if (!ListTableState(db, complete, readable, hasTrigrams, error)) {
    rollback();
    return E_FAIL;
  }
  if (!complete) {
    if (Result step = db.ExecScript(kListTables); !step.Ok()) {
      // No right to make tables, or a server that only reads.
      const std::string state = step.SqlState();
      error = db.Explain(step) + "; nothing was changed";
      rollback();
      if (state == "42501" || state == "25006") {
        error.clear();
        return S_OK;
      }
      return E_FAIL;
    }
    made = true;
  }
  if (!hasTrigrams) {
    Result mark = db.Exec("SAVEPOINT trigrams");
    Result step = db.ExecScript(kTrigramIndexes);
    Result end = db.Exec(step.Ok() ? "RELEASE SAVEPOINT trigrams" : "ROLLBACK TO SAVEPOINT trigrams");
    made = made || step.Ok();
  }
  Result commit = db.Exec("COMMIT");
  if (!commit.Ok() || commit.Command() != "COMMIT") {
    error = db.Explain(commit);
    rollback();
    return E_FAIL;
  }
  if (!ListTableState(db, complete, readable, hasTrigrams, error)) return E_FAIL;
  ready = complete && readable;
  return S_OK;
}

const char* const kItemColumns =
    "SELECT id, uuid, part_number, file_type, state, checked_out_by, checked_out_at FROM items ";

void ReadItem(const Result& r, int row, VORVaultItem& item) {
  item.id = r.Int(row, 0);
  item.uuid = r.Text(row, 1);
  item.partNumber = r.Text(row, 2);
  item.fileType = r.Text(row, 3);
  item.state = r.Small(row, 4);
  item.checkedOutBy = r.Text(row, 5);
  item.checkedOutAt = r.Int(row, 6);
}

// The schema of the database's vault: 0 when it has none.
HRESULT ReadSchema(Connection& db, int& version, std::string& error) {
  version = 0;
  Result exists = db.Exec("SELECT to_regclass('vault_schema') IS NOT NULL");
  if (!exists.Ok()) {
    error = db.Explain(exists);
    return E_FAIL;
  }
  if (exists.Text(0, 0) != "t") return S_OK;
  Result r = db.Exec("SELECT max(version) FROM vault_schema");
  if (!r.Ok()) {
    error = db.Explain(r) + "; nothing was changed";
    return E_FAIL;
  }
  version = r.Small(0, 0);
  return S_OK;
}

// Brings the vault's tables to this tool's schema, in one transaction.
// made: the schema the database had (0: none).
HRESULT Migrate(Connection& db, int& from, std::string& error) {
  auto fail = [&](const Result& r) {
    error = db.Explain(r) + "; nothing was changed";
    Result rollback = db.Exec("ROLLBACK");
    return E_FAIL;
  };
  Result begin = db.Exec("BEGIN");
  if (!begin.Ok()) return fail(begin);
  if (Result lock = db.Exec(kSchemaLock); !lock.Ok()) return fail(lock);
  if (FAILED(ReadSchema(db, from, error))) {
    Result rollback = db.Exec("ROLLBACK");
    return E_FAIL;
  }
  if (from > kSchemaVersion || from < 0) {
    Result rollback = db.Exec("ROLLBACK");
    error = db.Name() + ": the database holds a vault of schema " + std::to_string(from) +
            ", this tool reads schema " + std::to_string(kSchemaVersion) +
            "; nothing was changed";
    return E_FAIL;
  }
  for (int version = from + 1; version <= kSchemaVersion; ++version) {
    Result step = db.ExecScript(kMigrations[version - 1]);
    if (!step.Ok()) return fail(step);
    Result mark = db.Exec("UPDATE vault_schema SET version = $1", {version});
    if (!mark.Ok()) return fail(mark);
  }
  Result commit = db.Exec("COMMIT");
  if (!commit.Ok()) return fail(commit);
  return S_OK;
}

class PgVaultIndex : public VORIVaultIndex {
public:
  PgVaultIndex(std::shared_ptr<Connection> db, int busyTimeoutMs, bool listTables)
      : _db(std::move(db)), _busyTimeoutMs(busyTimeoutMs), _listTables(listTables) {}
  ~PgVaultIndex() override { Rollback(); }

  HRESULT Begin() override {
    if (_db->InTransaction()) return Fail("a change of the vault is already under way");
    // Between two changes the server may have gone away (restarted): the
    // change is made on a new connection.
    if (!_db->Reconnect())
      return Fail(_db->Name() + ": the server cannot be reached; nothing was changed");
    Result begin = _db->Exec("BEGIN ISOLATION LEVEL READ COMMITTED");
    if (!begin.Ok() && _db->Reconnect()) begin = _db->Exec("BEGIN ISOLATION LEVEL READ COMMITTED");
    if (!begin.Ok()) return SqlFail(begin);
    _db->SetInTransaction(true);
    Result timeout = _db->Exec("SELECT set_config('lock_timeout', $1, true)",
                               {std::to_string(_busyTimeoutMs) + "ms"});
    if (!timeout.Ok()) {
      HRESULT hr = SqlFail(timeout);
      Rollback();
      return hr;
    }
    return S_OK;
  }
  HRESULT Commit() override {
    if (!_db->InTransaction()) return Fail("no change of the vault is under way");
    if (VORVaultFaults::Hit("commit the index")) {
      Rollback();
      return Fail(_db->Name() + ": the index could not be written (commit failed: injected fault)");
    }
    Result commit = _db->Exec("COMMIT");
    _db->SetInTransaction(false);
    // A COMMIT of a failed transaction answers ROLLBACK, not an error.
    if (!commit.Ok()) return SqlFail(commit);
    if (commit.Command() != "COMMIT") return Fail(_db->Name() + ": the change was rolled back");
    return S_OK;
  }
  void Rollback() override {
    if (!_db->InTransaction()) return;
    Result r = _db->Exec("ROLLBACK");
    _db->SetInTransaction(false);
  }
  const std::string& LastError() const override { return _error; }

  HRESULT FindItemById(long long id, VORVaultItem& item) override {
    return FindItem("WHERE id = $1", {id}, item);
  }
  HRESULT FindItemByUuid(const std::string& uuid, VORVaultItem& item) override {
    if (uuid.empty()) return S_FALSE;
    return FindItem("WHERE uuid = $1", {uuid}, item);
  }
  HRESULT FindItemByPartNumber(const std::string& partNumber, VORVaultItem& item) override {
    return FindItem("WHERE part_number = $1", {partNumber}, item);
  }
  HRESULT Items(std::vector<VORVaultItem>& items) override {
    Result r = _db->Exec((std::string(kItemColumns) + "ORDER BY id").c_str());
    if (!r.Ok()) return SqlFail(r);
    items.assign(static_cast<std::size_t>(r.Rows()), VORVaultItem());
    for (int i = 0; i < r.Rows(); ++i)
      ReadItem(r, i, items[static_cast<std::size_t>(i)]);
    return S_OK;
  }
  HRESULT SaveItem(VORVaultItem& item) override {
    if (FAILED(Checkpoint("write an item"))) return E_FAIL;
    if (item.id == 0) {
      Result r = _db->Exec("INSERT INTO items (uuid, part_number, file_type, state, "
                           "checked_out_by, checked_out_at) VALUES ($1, $2, $3, $4, $5, $6) "
                           "RETURNING id",
                           {Param::OrNull(item.uuid), item.partNumber, item.fileType, item.state,
                            Param::OrNull(item.checkedOutBy), item.checkedOutAt});
      if (!r.Ok()) return SqlFail(r);
      item.id = r.Int(0, 0);
      return S_OK;
    }
    Result r = _db->Exec("UPDATE items SET uuid = $1, part_number = $2, file_type = $3, "
                         "state = $4, checked_out_by = $5, checked_out_at = $6 WHERE id = $7",
                         {Param::OrNull(item.uuid), item.partNumber, item.fileType, item.state,
                          Param::OrNull(item.checkedOutBy), item.checkedOutAt, item.id});
    if (!r.Ok()) return SqlFail(r);
    return r.Affected() == 1 ? S_OK : Fail("no item " + std::to_string(item.id));
  }

  HRESULT Revisions(long long itemId, std::vector<VORVaultRevision>& revisions) override {
    revisions.clear();
    return VisitRevisions(itemId, "ASC", [&](const VORVaultRevision& r) {
      revisions.push_back(r);
      return S_OK;
    });
  }
  HRESULT EachRevision(long long itemId,
                       const std::function<HRESULT(const VORVaultRevision&)>& visit) override {
    return VisitRevisions(itemId, "DESC", visit);
  }
  HRESULT AddRevision(const VORVaultRevision& r) override {
    if (FAILED(Checkpoint("write a revision"))) return E_FAIL;
    Result s = _db->Exec("INSERT INTO revisions (item_id, number, file_name, hash, size, author, "
                         "created_at, comment) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
                         {r.itemId, r.number, r.fileName, r.hash, r.size, r.author, r.createdAt,
                          r.comment});
    return s.Ok() ? S_OK : SqlFail(s);
  }
  HRESULT Previews(long long itemId, int revision,
                   std::vector<VORVaultPreview>& previews) override {
    Result r = _db->Exec("SELECT item_id, revision, format, sheet, file_name, hash FROM previews "
                         "WHERE item_id = $1 AND revision = $2 ORDER BY format, sheet",
                         {itemId, revision});
    if (!r.Ok()) return SqlFail(r);
    previews.clear();
    for (int i = 0; i < r.Rows(); ++i) {
      VORVaultPreview p;
      p.itemId = r.Int(i, 0);
      p.revision = r.Small(i, 1);
      p.format = r.Text(i, 2);
      p.sheet = r.Small(i, 3);
      p.fileName = r.Text(i, 4);
      p.hash = r.Text(i, 5);
      previews.push_back(std::move(p));
    }
    return S_OK;
  }
  HRESULT AddPreview(const VORVaultPreview& p) override {
    if (FAILED(Checkpoint("write a preview"))) return E_FAIL;
    Result r = _db->Exec("INSERT INTO previews (item_id, revision, format, sheet, file_name, "
                         "hash) VALUES ($1, $2, $3, $4, $5, $6)",
                         {p.itemId, p.revision, p.format, p.sheet, p.fileName, p.hash});
    return r.Ok() ? S_OK : SqlFail(r);
  }

  HRESULT FindWorkspaceFile(const std::string& path, VORVaultWorkspaceFile& file) override {
    Result r =
        _db->Exec("SELECT path, item_id, revision FROM workspace_files WHERE path = $1", {path});
    if (!r.Ok()) return SqlFail(r);
    if (r.Rows() == 0) return S_FALSE;
    file.path = r.Text(0, 0);
    file.itemId = r.Int(0, 1);
    file.revision = r.Small(0, 2);
    return S_OK;
  }
  HRESULT WorkspaceFiles(std::vector<VORVaultWorkspaceFile>& files) override {
    // Byte order, as the local index sorts.
    Result r = _db->Exec(
        "SELECT path, item_id, revision FROM workspace_files ORDER BY path COLLATE \"C\"");
    if (!r.Ok()) return SqlFail(r);
    files.clear();
    for (int i = 0; i < r.Rows(); ++i)
      files.push_back({r.Text(i, 0), r.Int(i, 1), r.Small(i, 2)});
    return S_OK;
  }
  HRESULT SaveWorkspaceFile(const VORVaultWorkspaceFile& file) override {
    if (FAILED(Checkpoint("write a workspace file"))) return E_FAIL;
    Result r = _db->Exec("INSERT INTO workspace_files (path, item_id, revision) "
                         "VALUES ($1, $2, $3) ON CONFLICT (path) DO UPDATE SET "
                         "item_id = excluded.item_id, revision = excluded.revision",
                         {file.path, file.itemId, file.revision});
    return r.Ok() ? S_OK : SqlFail(r);
  }

  HRESULT WorkspaceFilesOfItem(long long itemId,
                               std::vector<VORVaultWorkspaceFile>& files) override {
    Result r = _db->Exec("SELECT path, item_id, revision FROM workspace_files WHERE item_id = $1 "
                         "ORDER BY path COLLATE \"C\"",
                         {itemId});
    if (!r.Ok()) return SqlFail(r);
    files.clear();
    for (int i = 0; i < r.Rows(); ++i)
      files.push_back({r.Text(i, 0), r.Int(i, 1), r.Small(i, 2)});
    return S_OK;
  }
  HRESULT EachNamedHash(const std::function<HRESULT(const std::string& hash)>& visit) override {
    Result r = _db->Exec("SELECT hash FROM revisions UNION ALL SELECT hash FROM previews");
    if (!r.Ok()) return SqlFail(r);
    for (int i = 0; i < r.Rows(); ++i)
      if (HRESULT hr = visit(r.Text(i, 0)); FAILED(hr)) return hr;
    return S_OK;
  }

  // The schema lives in its own table; "schema" answers it as the local
  // index's meta row does.
  HRESULT GetMeta(const std::string& key, std::string& value) override {
    if (key == "schema") {
      int version = 0;
      std::string error;
      if (FAILED(ReadSchema(*_db, version, error))) return Fail(error);
      value = std::to_string(version);
      return S_OK;
    }
    Result r = _db->Exec("SELECT value FROM meta WHERE key = $1", {key});
    if (!r.Ok()) return SqlFail(r);
    if (r.Rows() == 0) {
      value.clear();
      return S_FALSE;
    }
    value = r.Text(0, 0);
    return S_OK;
  }
  HRESULT MetaKeys(std::vector<std::string>& keys) override {
    Result r = _db->Exec("SELECT key FROM meta ORDER BY key COLLATE \"C\"");
    if (!r.Ok()) return SqlFail(r);
    keys.clear();
    for (int i = 0; i < r.Rows(); ++i)
      keys.push_back(r.Text(i, 0));
    return S_OK;
  }
  HRESULT SetMeta(const std::string& key, const std::string& value) override {
    if (key == "schema") return Fail("the schema of a server vault changes with vorpdi vault upgrade");
    Result r = _db->Exec("INSERT INTO meta (key, value) VALUES ($1, $2) "
                         "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                         {key, value});
    return r.Ok() ? S_OK : SqlFail(r);
  }

  HRESULT ListItems(const VORVaultItemQuery& query, std::vector<VORVaultItemSummary>& items,
                    long long* total) override {
    // The filters are bound values ($4: an ILIKE pattern with \ escapes);
    // only the order comes from the fixed list below. Text sorts in byte
    // order, as the local index sorts.
#define VOR_PG_ITEMS_WHERE                                                                         \
  "WHERE ($1::integer < 0 OR i.state = $1::integer) "                                              \
  "AND ($2::text = '' OR i.checked_out_by = $2::text) "                                            \
  "AND ($3::text = '' OR i.file_type = $3::text) "
    static const char* const kFrom =
        "FROM items i LEFT JOIN revisions r ON r.item_id = i.id AND r.number = "
        "(SELECT max(number) FROM revisions WHERE item_id = i.id) " VOR_PG_ITEMS_WHERE
        "AND ($4::text = '' OR i.part_number ILIKE $4::text ESCAPE '\\' "
        "OR r.file_name ILIKE $4::text ESCAPE '\\') ";
    // From the item list's table: a search matches one table (through its
    // trigram indexes when the text has trigrams and few items match, else
    // read whole, as the planner finds cheaper), and the time order walks
    // its index.
    static const char* const kListFrom =
        "FROM latest_revisions r JOIN items i ON i.id = r.item_id " VOR_PG_ITEMS_WHERE
        "AND ($4::text = '' OR r.part_number ILIKE $4::text ESCAPE '\\' "
        "OR r.file_name ILIKE $4::text ESCAPE '\\') ";
#undef VOR_PG_ITEMS_WHERE
    const std::string pattern = VORVaultLikePattern(query.match);
    const bool listTables = _listTables && !VORVaultListItemsByScan();
    const bool listed =
        listTables && (!pattern.empty() || query.sort == VORVaultItemQuery::ByLatestTime);
    const char* from = listed ? kListFrom : kFrom;
    std::vector<Param> params{query.state, query.holder, query.fileType, pattern};
    if (total) {
      // Without a search the count needs no revision: PostgreSQL leaves the
      // join of the first form out, and counts the items alone.
      Result count = _db->Exec(
          (std::string("SELECT count(*) ") + (pattern.empty() ? kFrom : from)).c_str(), params);
      if (!count.Ok()) return SqlFail(count);
      *total = count.Int(0, 0);
    }
    static const char* const kOrders[] = {"i.part_number COLLATE \"C\"", "i.id",
                                          "COALESCE(r.created_at, 0)", "i.state",
                                          "i.file_type COLLATE \"C\""};
    int sort = static_cast<int>(query.sort);
    if (sort < 0 || sort > 4) sort = 0;
    // The list's table has a time for every item (0 without a revision),
    // ordered by its index with ties by id.
    const char* order = listed && sort == VORVaultItemQuery::ByLatestTime ? "r.created_at"
                                                                          : kOrders[sort];
    std::string sql = std::string("SELECT i.id, i.uuid, i.part_number, i.file_type, i.state, "
                                  "i.checked_out_by, i.checked_out_at, r.number, r.created_at, "
                                  "r.author, r.file_name ") +
                      from + "ORDER BY " + order + (query.descending ? " DESC" : "") +
                      (listed ? ", r.item_id" : ", i.id") + " LIMIT $5 OFFSET $6";
    params.push_back(query.limit < 0 ? Param(std::nullopt) : Param(query.limit));
    params.push_back(query.offset < 0 ? 0LL : query.offset);
    Result r = _db->Exec(sql.c_str(), params);
    if (!r.Ok()) return SqlFail(r);
    items.clear();
    for (int i = 0; i < r.Rows(); ++i) {
      VORVaultItemSummary summary;
      ReadItem(r, i, summary.item);
      summary.latestRevision = r.Text(i, 7).empty() ? 0 : r.Small(i, 7);
      summary.latestTime = r.Text(i, 8).empty() ? 0 : r.Int(i, 8);
      summary.latestAuthor = r.Text(i, 9);
      summary.latestFile = r.Text(i, 10);
      items.push_back(std::move(summary));
    }
    return S_OK;
  }

  HRESULT AddLink(const VORVaultLink& l) override {
    if (FAILED(Checkpoint("write a link"))) return E_FAIL;
    Result r = _db->Exec("INSERT INTO links (parent_item_id, parent_revision, ordinal, "
                         "child_item_id, child_revision, child_file, kind, instance_name, "
                         "quantity, position) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
                         {l.parentItemId, l.parentRevision, l.ordinal, l.childItemId,
                          l.childRevision, l.childFile, l.kind, l.instanceName, l.quantity,
                          l.position});
    return r.Ok() ? S_OK : SqlFail(r);
  }
  HRESULT LinksOf(long long parentItemId, int parentRevision,
                  std::vector<VORVaultLink>& links) override {
    links.clear();
    return VisitLinks((std::string(kLinkColumns) +
                       "WHERE parent_item_id = $1 AND parent_revision = $2 ORDER BY ordinal")
                          .c_str(),
                      {parentItemId, parentRevision}, [&](const VORVaultLink& link) {
                        links.push_back(link);
                        return S_OK;
                      });
  }
  HRESULT EachLinkTo(long long childItemId, bool latestParentRevisionsOnly,
                     const std::function<HRESULT(const VORVaultLink&)>& visit) override {
    return VisitLinks((std::string(kLinkColumns) +
                       "l WHERE child_item_id = $1 AND ($2::integer = 0 OR parent_revision = "
                       "(SELECT max(number) FROM revisions WHERE item_id = l.parent_item_id)) "
                       "ORDER BY parent_item_id, parent_revision, ordinal")
                          .c_str(),
                      {childItemId, latestParentRevisionsOnly ? 1 : 0}, visit);
  }

  HRESULT AddOperation(VORVaultOperation& o) override {
    if (FAILED(Checkpoint("write an operation"))) return E_FAIL;
    Result r = _db->Exec("INSERT INTO operations (time, user_name, operation, item_id, revision, "
                         "detail) VALUES ($1, $2, $3, $4, $5, $6) RETURNING id",
                         {o.time, o.user, o.operation, o.itemId, o.revision, o.detail});
    if (!r.Ok()) return SqlFail(r);
    o.id = r.Int(0, 0);
    return S_OK;
  }
  // A page at a time, newest first, so that a long log takes the memory of one page.
  HRESULT EachOperation(const VORVaultOperationQuery& query,
                        const std::function<HRESULT(const VORVaultOperation&)>& visit) override {
    long long left = query.limit, beforeTime = 9223372036854775807LL,
              beforeId = 9223372036854775807LL;
    for (;;) {
      long long page = left < 0 || left > 500 ? 500 : left;
      if (page == 0) return S_OK;
      Result r = _db->Exec("SELECT id, time, user_name, operation, item_id, revision, detail "
                           "FROM operations WHERE time >= $1 AND ($2::text = '' OR user_name = "
                           "$2::text) AND (time, id) < ($3, $4) ORDER BY time DESC, id DESC "
                           "LIMIT $5",
                           {query.since, query.user, beforeTime, beforeId, page});
      if (!r.Ok()) return SqlFail(r);
      for (int i = 0; i < r.Rows(); ++i) {
        VORVaultOperation o;
        o.id = r.Int(i, 0);
        o.time = r.Int(i, 1);
        o.user = r.Text(i, 2);
        o.operation = r.Text(i, 3);
        o.itemId = r.Int(i, 4);
        o.revision = r.Small(i, 5);
        o.detail = r.Text(i, 6);
        beforeTime = o.time;
        beforeId = o.id;
        if (HRESULT hr = visit(o); FAILED(hr)) return hr;
      }
      if (left > 0) left -= r.Rows();
      if (r.Rows() < page) return S_OK;
    }
  }

private:
  static constexpr const char* kLinkColumns =
      "SELECT parent_item_id, parent_revision, ordinal, child_item_id, child_revision, "
      "child_file, kind, instance_name, quantity, position FROM links ";
  HRESULT VisitLinks(const char* sql, const std::vector<Param>& params,
                     const std::function<HRESULT(const VORVaultLink&)>& visit) {
    Result r = _db->Exec(sql, params);
    if (!r.Ok()) return SqlFail(r);
    for (int i = 0; i < r.Rows(); ++i) {
      VORVaultLink l;
      l.parentItemId = r.Int(i, 0);
      l.parentRevision = r.Small(i, 1);
      l.ordinal = r.Small(i, 2);
      l.childItemId = r.Int(i, 3);
      l.childRevision = r.Small(i, 4);
      l.childFile = r.Text(i, 5);
      l.kind = r.Text(i, 6);
      l.instanceName = r.Text(i, 7);
      l.quantity = r.Small(i, 8);
      l.position = r.Text(i, 9);
      if (HRESULT hr = visit(l); FAILED(hr)) return hr;
    }
    return S_OK;
  }
  HRESULT Fail(std::string error) {
    _error = std::move(error);
    return E_FAIL;
  }
  HRESULT SqlFail(const Result& r) {
    std::string state = r.SqlState();
    if (state == "23505")
      return Fail(_db->Name() + ": another client changed the same item meanwhile (" + r.Message() +
                  "); try again");
    return Fail(_db->Explain(r));
  }
  HRESULT Checkpoint(const char* step) {
    if (!_db->InTransaction()) return Fail(std::string("cannot ") + step + " outside a change");
    if (VORVaultFaults::Hit(step))
      return Fail(_db->Name() + ": cannot " + step + " (injected fault)");
    return S_OK;
  }
  // Inside a change the item is locked until the change ends: what the
  // operation decides from it stays true until it commits.
  HRESULT FindItem(const char* where, const std::vector<Param>& params, VORVaultItem& item) {
    std::string sql = std::string(kItemColumns) + where;
    if (_db->InTransaction()) sql += " FOR UPDATE";
    Result r = _db->Exec(sql.c_str(), params);
    if (!r.Ok()) return SqlFail(r);
    if (r.Rows() == 0) return S_FALSE;
    ReadItem(r, 0, item);
    return S_OK;
  }
  // order: "ASC" or "DESC", never text from outside. A history is read a page
  // at a time, so that thousands of revisions take the memory of one page.
  HRESULT VisitRevisions(long long itemId, const char* order,
                         const std::function<HRESULT(const VORVaultRevision&)>& visit) {
    const bool ascending = std::string(order) == "ASC";
    const std::string sql =
        std::string("SELECT item_id, number, file_name, hash, size, author, created_at, "
                    "comment FROM revisions WHERE item_id = $1 AND number ") +
        (ascending ? "> $2" : "< $2") + " ORDER BY number " + order + " LIMIT 500";
    long long after = ascending ? -1 : 2147483647LL;
    for (;;) {
      Result r = _db->Exec(sql.c_str(), {itemId, after});
      if (!r.Ok()) return SqlFail(r);
      for (int i = 0; i < r.Rows(); ++i) {
        VORVaultRevision rev;
        rev.itemId = r.Int(i, 0);
        rev.number = r.Small(i, 1);
        rev.fileName = r.Text(i, 2);
        rev.hash = r.Text(i, 3);
        rev.size = r.Int(i, 4);
        rev.author = r.Text(i, 5);
        rev.createdAt = r.Int(i, 6);
        rev.comment = r.Text(i, 7);
        after = r.Int(i, 1);
        if (HRESULT hr = visit(rev); FAILED(hr)) return hr;
      }
      if (r.Rows() < 500) return S_OK;
    }
  }

  std::shared_ptr<Connection> _db;
  int _busyTimeoutMs;
  // Whether the vault has the item list's table (kListTables).
  bool _listTables;
  std::string _error;
};

} // namespace

int VORPgVaultSchemaVersion() {
  return kSchemaVersion;
}

bool VORIsServerVaultAddress(const std::string& location) {
  return VORPg::IsAddress(location);
}

std::string VORMaskVaultAddress(const std::string& address) {
  return VORPg::MaskAddress(address);
}

HRESULT VOROpenPgVault(const std::string& address, int busyTimeoutMs, bool create,
                       std::unique_ptr<VORIVaultIndex>& index,
                       std::unique_ptr<VORIVaultStore>& store, std::string& error) {
  std::shared_ptr<Connection> db;
  if (FAILED(Connection::Open(address, db, error))) return E_FAIL;
  int version = 0;
  if (FAILED(ReadSchema(*db, version, error))) return E_FAIL;
  if (version == 0) {
    if (!create) {
      error = db->Name() + ": no vault in this database (vorpdi checkin or vorpdi vault upgrade "
                           "makes one); nothing was changed";
      return E_FAIL;
    }
    if (FAILED(Migrate(*db, version, error))) return E_FAIL;
    version = kSchemaVersion;
  }
  if (version > kSchemaVersion) {
    error = db->Name() + ": the database holds a vault of schema " + std::to_string(version) +
            ", this tool reads schema " + std::to_string(kSchemaVersion) +
            "; nothing was changed";
    return E_FAIL;
  }
  if (version < kSchemaVersion) {
    error = db->Name() + ": the database holds a vault of schema " + std::to_string(version) +
            " (this tool reads schema " + std::to_string(kSchemaVersion) +
            "): vorpdi vault upgrade brings it up to date; nothing was changed";
    return E_FAIL;
  }
  bool listTables = false, made = false;
  if (FAILED(PrepareListTables(*db, false, listTables, made, error))) return E_FAIL;
  store = VORPg::MakeStore(db);
  index = std::make_unique<PgVaultIndex>(db, busyTimeoutMs, listTables);
  return S_OK;
}

HRESULT VORUpgradePgVault(const std::string& address, std::string& message, std::string& error) {
  std::shared_ptr<Connection> db;
  if (FAILED(Connection::Open(address, db, error))) return E_FAIL;
  int from = 0;
  if (FAILED(Migrate(*db, from, error))) return E_FAIL;
  // The item list's table, and the trigram indexes once pg_trgm can be had.
  bool listTables = false, made = false;
  if (FAILED(PrepareListTables(*db, true, listTables, made, error))) return E_FAIL;
  if (from == kSchemaVersion && made) {
    message = db->Name() + ": the vault is of schema " + std::to_string(kSchemaVersion) +
              "; the indexes of the item list were made";
    return S_OK;
  }
  if (from == kSchemaVersion) {
    message = db->Name() + ": the vault is of schema " + std::to_string(kSchemaVersion) +
              " already; nothing was changed";
    return S_FALSE;
  }
  message = db->Name() + ": " +
            (from == 0 ? std::string("vault made") : "vault of schema " + std::to_string(from)) +
            ", now of schema " + std::to_string(kSchemaVersion);
  return S_OK;
}
