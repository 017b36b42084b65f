// The stored files of a server vault: each content once, named after the
// SHA-256 of its bytes, kept in chunks of 1 MiB, each compressed with zstd
// when that makes it smaller. A file is stored inside the change under way,
// so it commits (or vanishes) with the rows that name it. Every read is
// checked against the hash.
#include "VORPgConnection.h"
#include "VORVaultStore.h"

#include <zstd.h>

namespace VORPg {

namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr int kCodecRaw = 0;
constexpr int kCodecZstd = 1;

class PgVaultStore : public VORIVaultStore {
public:
  explicit PgVaultStore(std::shared_ptr<Connection> connection)
      : _db(std::move(connection)) {}

  HRESULT Put(const std::string& bytes, std::string& hash, std::string* error) override {
    hash = VORSha256Hex(bytes);
    auto fail = [&](const Result& r) {
      if (error) *error = _db->Explain(r);
      return E_FAIL;
    };
    // Outside a change, a file is stored in a transaction of its own: a file
    // is there whole or not at all.
    const bool own = !_db->InTransaction();
    if (own) {
      Result begin = _db->Exec("BEGIN");
      if (!begin.Ok()) return fail(begin);
      _db->SetInTransaction(true);
    }
    auto end = [&](HRESULT hr) {
      if (!own) return hr;
      Result r = _db->Exec(SUCCEEDED(hr) ? "COMMIT" : "ROLLBACK");
      _db->SetInTransaction(false);
      if (SUCCEEDED(hr) && (!r.Ok() || r.Command() != "COMMIT")) return fail(r);
      return hr;
    };
    const long long chunks = static_cast<long long>((bytes.size() + kChunk - 1) / kChunk);
    // Another client storing the same bytes at once: this waits for it, then
    // finds them stored.
    Result head = _db->Exec("INSERT INTO stored_files (hash, size, chunks) VALUES ($1, $2, $3) "
                            "ON CONFLICT (hash) DO NOTHING",
                            {hash, static_cast<long long>(bytes.size()), chunks});
    if (!head.Ok()) return end(fail(head));
    if (head.Affected() == 0) return end(S_FALSE);
    std::string packed;
    for (long long n = 0; n < chunks; ++n) {
      const std::size_t offset = static_cast<std::size_t>(n) * kChunk;
      const std::size_t size = std::min(kChunk, bytes.size() - offset);
      packed.resize(ZSTD_compressBound(size));
      std::size_t length = ZSTD_compress(packed.data(), packed.size(), bytes.data() + offset,
                                         size, 3);
      int codec = kCodecZstd;
      if (ZSTD_isError(length) || length >= size) {
        packed.assign(bytes, offset, size);
        codec = kCodecRaw;
      } else {
        packed.resize(length);
      }
      Result row = _db->Exec("INSERT INTO stored_chunks (hash, number, codec, size, data) "
                             "VALUES ($1, $2, $3, $4, $5)",
                             {hash, n, codec, static_cast<long long>(size), Param::Bytes(packed)});
      if (!row.Ok()) return end(fail(row));
    }
    return end(S_OK);
  }

  HRESULT Get(const std::string& hash, std::string& bytes, std::string* error) const override {
    auto fail = [&](const std::string& why) {
      if (error) *error = why;
      return E_FAIL;
    };
    if (!VORVaultStore::IsHash(hash)) {
      if (error) *error = "'" + hash + "' is not the name of a stored file";
      return E_INVALIDARG;
    }
    Result head =
        _db->Exec("SELECT size, chunks FROM stored_files WHERE hash = $1", {hash});
    if (!head.Ok()) return fail(_db->Explain(head));
    const std::string name = _db->Name() + ": stored file " + hash;
    if (head.Rows() == 0) return fail(name + " is missing");
    const long long size = head.Int(0, 0), chunks = head.Int(0, 1);
    // A chunk at a time, so that only the content and one chunk are held;
    // binary results, the numbers sent as text so that they read as such.
    std::string read;
    read.reserve(static_cast<std::size_t>(size > 0 ? size : 0));
    for (long long n = 0; n < chunks; ++n) {
      const std::string which = name + " is damaged (chunk " + std::to_string(n);
      Result row = _db->Exec("SELECT codec::text, size::text, data FROM stored_chunks "
                             "WHERE hash = $1 AND number = $2",
                             {hash, n}, true);
      if (!row.Ok()) return fail(_db->Explain(row));
      if (row.Rows() != 1) return fail(which + " is missing)");
      const int codec = std::stoi(row.Text(0, 0));
      const long long length = std::stoll(row.Text(0, 1));
      if (length < 0 || length > static_cast<long long>(kChunk) ||
          static_cast<long long>(read.size()) + length > size)
        return fail(which + ")");
      const char* data = PQgetvalue(row.Raw(), 0, 2);
      const std::size_t stored = static_cast<std::size_t>(PQgetlength(row.Raw(), 0, 2));
      if (codec == kCodecRaw) {
        if (static_cast<long long>(stored) != length) return fail(which + ")");
        read.append(data, stored);
      } else if (codec == kCodecZstd) {
        std::size_t at = read.size();
        read.resize(at + static_cast<std::size_t>(length));
        std::size_t got = ZSTD_decompress(read.data() + at, static_cast<std::size_t>(length),
                                          data, stored);
        if (ZSTD_isError(got) || got != static_cast<std::size_t>(length))
          return fail(which + " cannot be unpacked)");
      } else {
        return fail(which + ": unknown packing)");
      }
    }
    if (static_cast<long long>(read.size()) != size || VORSha256Hex(read) != hash)
      return fail(name + " is damaged (its content does not match its name)");
    bytes = std::move(read);
    return S_OK;
  }

  bool Has(const std::string& hash) const override {
    if (!VORVaultStore::IsHash(hash)) return false;
    Result r = _db->Exec("SELECT 1 FROM stored_files WHERE hash = $1", {hash});
    return r.Ok() && r.Rows() == 1;
  }

  // Only what nothing names: a file a rolled-back change stored is gone with
  // the change already.
  HRESULT Remove(const std::string& hash) override {
    if (!VORVaultStore::IsHash(hash)) return E_INVALIDARG;
    Result r = _db->Exec(
        "DELETE FROM stored_files WHERE hash = $1 "
        "AND NOT EXISTS (SELECT 1 FROM revisions WHERE hash = $1) "
        "AND NOT EXISTS (SELECT 1 FROM previews WHERE hash = $1)",
        {hash});
    if (!r.Ok()) return E_FAIL;
    return r.Affected() > 0 ? S_OK : S_FALSE;
  }

  std::string PathOf(const std::string&) const override { return {}; }

  HRESULT Hashes(std::vector<std::string>& hashes, std::string* error) const override {
    hashes.clear();
    Result r = _db->Exec("SELECT hash FROM stored_files");
    if (!r.Ok()) {
      if (error) *error = _db->Explain(r);
      return E_FAIL;
    }
    for (int i = 0; i < r.Rows(); ++i)
      hashes.push_back(r.Text(i, 0));
    return S_OK;
  }

private:
  std::shared_ptr<Connection> _db;
};

} // namespace

std::unique_ptr<VORIVaultStore> MakeStore(std::shared_ptr<Connection> connection) {
  return std::make_unique<PgVaultStore>(std::move(connection));
}

} // namespace VORPg
