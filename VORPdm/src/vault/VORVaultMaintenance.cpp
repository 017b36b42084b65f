/*
 * Checks a vault, clears its store of files no row names, and moves a vault out to and in from a
 * tar archive. Verify and collect both compare two lists, the hashes the index names and the files
 * the store holds. Export turns the index into index.json, followed by the stored files it names;
 * import reads them back in that order, inside one index transaction. Verify, collect and export
 * begin a transaction just to keep the index still while they work, and end it by rolling back.
 */
#include "VORVaultMaintenance.h"

#include "VORSystemServices.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

using json = nlohmann::ordered_json;

// Holds the vault for writing for the length of a maintenance task; nothing
// is changed unless the task commits.
class Hold {
public:
  explicit Hold(VORVault& vault) : _index(vault.Index()) {}
  ~Hold() {
    if (_held) _index.Rollback();
  }
  HRESULT Take(std::string& error) {
    // When Begin fails, _held stays false, so the destructor does not roll back a transaction that
    // was not opened.
    if (FAILED(_index.Begin())) {
      error = _index.LastError();
      return E_FAIL;
    }
    _held = true;
    return S_OK;
  }
  HRESULT Commit(std::string& error) {
    // Cleared before the commit is tried, so the destructor does not roll back after it, whatever
    // the commit returns.
    _held = false;
    if (FAILED(_index.Commit())) {
      error = _index.LastError();
      return E_FAIL;
    }
    return S_OK;
  }

private:
  VORIVaultIndex& _index;
  bool _held = false;
};

// Every stored file a row names, with the first row that names it.
HRESULT NamedFiles(VORIVaultIndex& index, std::map<std::string, std::string>& named,
                   long long& rows, std::string& error) {
  std::vector<VORVaultItem> items;
  if (FAILED(index.Items(items))) {
    error = index.LastError();
    return E_FAIL;
  }
  for (const VORVaultItem& item : items) {
    std::vector<VORVaultRevision> revisions;
    if (FAILED(index.Revisions(item.id, revisions))) {
      error = index.LastError();
      return E_FAIL;
    }
    for (const VORVaultRevision& revision : revisions) {
      std::string row = item.partNumber + " revision " + std::to_string(revision.number);
      // emplace keeps the entry that is there, so the first row stays the one shown in a report.
      // Two revisions with the same bytes give one entry in named but add two to rows.
      named.emplace(revision.hash, row);
      ++rows;
      std::vector<VORVaultPreview> previews;
      if (FAILED(index.Previews(item.id, revision.number, previews))) {
        error = index.LastError();
        return E_FAIL;
      }
      for (const VORVaultPreview& preview : previews) {
        named.emplace(preview.hash, row + " preview " + preview.fileName);
        ++rows;
      }
    }
  }
  return S_OK;
}

// What lies in the store, as lstat sees it (links are not followed): the
// stored files by hash, and whatever else is there.
struct StoreContent {
  std::map<std::string, std::string> files; // hash -> path, regular files in their shard
  std::vector<VORVaultProblem> strays;      // anything else
};

// Declared ahead because ReadStore picks between the two kinds of store and stands before the
// definition.
HRESULT ReadFolder(const VORVaultStore& store, StoreContent& content, std::string& error);

// A store that is not a folder here (a server's) lists its hashes itself.
HRESULT ReadStore(const VORIVaultStore& store, StoreContent& content, std::string& error) {
  if (const auto* folder = dynamic_cast<const VORVaultStore*>(&store))
    return ReadFolder(*folder, content, error);
  std::vector<std::string> hashes;
  if (FAILED(store.Hashes(hashes, &error))) return E_FAIL;
  // There is no path to give, so the hash stands in its place. LocationOf does the same, and
  // verify and collect take a path equal to the hash as the sign of a store that is not a folder.
  for (const std::string& hash : hashes)
    content.files.emplace(hash, hash);
  return S_OK;
}

HRESULT ReadFolder(const VORVaultStore& store, StoreContent& content, std::string& error) {
  std::error_code ec;
  struct stat info {};
  // The content stays empty, so verify reports the files that rows name as missing and collect
  // finds nothing to remove.
  if (::lstat(store.Folder().c_str(), &info) != 0) return S_OK; // no store yet
  if (!S_ISDIR(info.st_mode)) {
    error = store.Folder() + ": the store folder is not a folder";
    return E_FAIL;
  }
  for (const fs::directory_entry& shard : fs::directory_iterator(store.Folder(), ec)) {
    const std::string shardName = shard.path().filename().string();
    // is_directory follows a link, so a link to a folder needs the second test to be turned away.
    // Stored files lie one level down, in folders named by the first two characters of their hash.
    if (!shard.is_directory(ec) || shard.is_symlink(ec) || shardName.size() != 2) {
      content.strays.push_back(
          {"not a file", "", shard.path().string(), "", "not a folder of stored files"});
      continue;
    }
    for (const fs::directory_entry& file : fs::directory_iterator(shard.path(), ec)) {
      const std::string name = file.path().filename().string();
      const std::string path = file.path().string();
      bool regular = ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
      // The name must be a hash and lie in its own shard: a hash that starts with ab counts in
      // folder ab, while the same name in folder cd becomes a stray of the kind "left over".
      if (regular && VORVaultStore::IsHash(name) && name.compare(0, 2, shardName) == 0) {
        content.files.emplace(name, path);
        continue;
      }
      content.strays.push_back({regular ? "left over" : "not a file",
                                VORVaultStore::IsHash(name) ? name : "", path, "",
                                regular ? "not the name of a stored file" : "not a regular file"});
    }
    // Leave before the next shard is looked at, as its is_directory call would overwrite the
    // error.
    if (ec) break;
  }
  if (ec) {
    error = store.Folder() + ": the store cannot be read (" + ec.message() + ")";
    return E_FAIL;
  }
  return S_OK;
}

// Where a stored file lies: its path in a folder store, else its hash.
std::string LocationOf(const VORIVaultStore& store, const std::string& hash) {
  if (const auto* folder = dynamic_cast<const VORVaultStore*>(&store)) return folder->FileOf(hash);
  return hash;
}

long long SizeOf(const std::string& path) {
  struct stat info {};
  // What cannot be looked up counts as 0 bytes; the size is for the report and decides nothing.
  return ::lstat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

// --- tar (ustar) -------------------------------------------------------------

constexpr std::size_t kBlock = 512;

void Octal(char* field, std::size_t width, unsigned long long value) {
  // width - 1 digits and a NUL.
  std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1), value);
}

std::string TarHeader(const std::string& name, unsigned long long size) {
  std::string header(kBlock, '\0');
  // The names written here fit the 100 bytes of the field: a stored file's member name has 6 + 3 +
  // 64 = 73 characters.
  std::memcpy(&header[0], name.data(), std::min<std::size_t>(name.size(), 100));
  // Mode, owner, group, size and time sit at fixed offsets in octal. Owner, group and time are
  // written as 0, so the header does not depend on who exports or when.
  Octal(&header[100], 8, 0644);
  Octal(&header[108], 8, 0);
  Octal(&header[116], 8, 0);
  Octal(&header[124], 12, size);
  Octal(&header[136], 12, 0);
  header[156] = '0';
  std::memcpy(&header[257], "ustar", 6);
  std::memcpy(&header[263], "00", 2);
  // The check sum is taken with its own field counted as eight spaces, so the blanks must be in
  // place before the loop and the digits written after it.
  std::memset(&header[148], ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : header)
    sum += c;
  // Six digits and a NUL, then the space that ends the field. The largest possible sum, 512 * 255
  // = 130560, is 376700 in octal and still fits six digits.
  std::snprintf(&header[148], 8, "%06o", sum);
  header[155] = ' ';
  return header;
}

bool WriteMember(std::ofstream& out, const std::string& name, const std::string& bytes) {
  out << TarHeader(name, bytes.size());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Content is filled up to whole blocks: 1000 bytes leave 488 in the last block and need 24 more.
  // The outer modulo turns the 512 that an exact multiple would give into 0.
  std::size_t pad = (kBlock - bytes.size() % kBlock) % kBlock;
  out << std::string(pad, '\0');
  return static_cast<bool>(out);
}

// Reads the next member of an archive: false at its end (error empty) or on
// damage (error set).
bool ReadMember(std::ifstream& in, std::string& name, std::string& bytes, std::string& error) {
  char header[kBlock];
  // A proper archive ends with a block of zeros, so running out of bytes before one means that it
  // was cut off.
  if (!in.read(header, kBlock)) {
    error = "the archive ends without its end mark";
    return false;
  }
  bool zero = true;
  for (char c : header)
    zero = zero && c == '\0';
  // The end mark. error is left as it came in, so a caller that wants to tell the end from damage
  // must pass an empty string.
  if (zero) return false;
  unsigned sum = 0;
  // The same sum as in TarHeader: unsigned bytes, with the check sum field counted as spaces.
  for (std::size_t i = 0; i < kBlock; ++i)
    sum += i >= 148 && i < 156 ? ' ' : static_cast<unsigned char>(header[i]);
  unsigned long long recorded = std::strtoull(std::string(header + 148, 8).c_str(), nullptr, 8);
  // Five characters are compared, not six, because GNU tar writes a space after "ustar" where
  // POSIX has a NUL.
  if (std::memcmp(header + 257, "ustar", 5) != 0 || recorded != sum) {
    error = "not a tar archive, or a damaged one (a header's check sum is wrong)";
    return false;
  }
  name.assign(header, strnlen(header, 100));
  // The ustar prefix field, where other tar programs put the front part of a long name. TarHeader
  // leaves it empty.
  if (header[345] != '\0')
    name = std::string(header + 345, strnlen(header + 345, 155)) + "/" + name;
  char type = header[156];
  // Older tar archives mark a plain file with a NUL instead of '0'. Folders, links and extension
  // records are refused.
  if (type != '0' && type != '\0') {
    error = name + ": not a plain file in the archive";
    return false;
  }
  // The field need not end in a NUL, so it is copied into a string, whose own terminator stops
  // strtoull after 12 characters.
  std::string sizeText(header + 124, 12);
  char* end = nullptr;
  unsigned long long size = std::strtoull(sizeText.c_str(), &end, 8);
  // No stored file is larger than the platform reads; a forged size is
  // refused before anything is allocated for it.
  if (*end != '\0' && *end != ' ') {
    error = name + ": the member's size is not a number";
    return false;
  }
  if (size > static_cast<unsigned long long>(VORMaxFileSize())) {
    error = name + ": " + std::to_string(size) + " bytes, larger than a vault holds (" +
            std::to_string(VORMaxFileSize()) + ")";
    return false;
  }
  bytes.resize(size);
  if (size && !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
    error = name + ": the archive is cut short";
    return false;
  }
  // Skips the filling that WriteMember adds, so the next read starts on a header: after 1000
  // bytes, 24 are passed over.
  in.ignore(static_cast<std::streamsize>((kBlock - size % kBlock) % kBlock));
  return true;
}

// --- the index as JSON -------------------------------------------------------

HRESULT DumpIndex(VORIVaultIndex& index, json& dump, VORVaultArchiveCount& count,
                  std::set<std::string>& hashes, std::string& error) {
  auto fail = [&]() {
    error = index.LastError();
    return E_FAIL;
  };
  dump = json::object();
  dump["format"] = 1;
  json meta = json::object();
  std::vector<std::string> keys;
  HRESULT hr = index.MetaKeys(keys);
  // An index that cannot list its settings returns E_NOTIMPL and is exported with an empty meta
  // object; another failure ends the dump.
  if (FAILED(hr) && hr != E_NOTIMPL) return fail();
  for (const std::string& key : keys) {
    std::string value;
    // The schema belongs to the index that is read, and the one an archive is imported into has
    // its own.
    if (key == "schema") continue;
    if (FAILED(index.GetMeta(key, value))) return fail();
    meta[key] = value;
  }
  dump["meta"] = std::move(meta);
  std::vector<VORVaultItem> items;
  if (FAILED(index.Items(items))) return fail();
  json itemRows = json::array(), revisionRows = json::array(), previewRows = json::array();
  json linkRows = json::array(), operationRows = json::array();
  for (const VORVaultItem& item : items) {
    ++count.items;
    // The id is this index's own number. It goes along because the other rows name their item by
    // it, and LoadIndex translates it.
    itemRows.push_back({{"id", item.id},
                        {"uuid", item.uuid},
                        {"partNumber", item.partNumber},
                        {"fileType", item.fileType},
                        {"state", item.state},
                        {"checkedOutBy", item.checkedOutBy},
                        {"checkedOutAt", item.checkedOutAt}});
    std::vector<VORVaultRevision> revisions;
    if (FAILED(index.Revisions(item.id, revisions))) return fail();
    for (const VORVaultRevision& r : revisions) {
      ++count.revisions;
      // A set, so bytes shared by several revisions or previews go into the archive once.
      hashes.insert(r.hash);
      revisionRows.push_back({{"item", r.itemId},
                              {"number", r.number},
                              {"fileName", r.fileName},
                              {"hash", r.hash},
                              {"size", r.size},
                              {"author", r.author},
                              {"createdAt", r.createdAt},
                              {"comment", r.comment}});
      std::vector<VORVaultPreview> previews;
      if (FAILED(index.Previews(item.id, r.number, previews))) return fail();
      for (const VORVaultPreview& p : previews) {
        hashes.insert(p.hash);
        previewRows.push_back({{"item", p.itemId},
                               {"revision", p.revision},
                               {"format", p.format},
                               {"sheet", p.sheet},
                               {"fileName", p.fileName},
                               {"hash", p.hash}});
      }
      std::vector<VORVaultLink> links;
      if (FAILED(index.LinksOf(item.id, r.number, links))) return fail();
      for (const VORVaultLink& l : links)
        linkRows.push_back({{"item", l.parentItemId},
                            {"revision", l.parentRevision},
                            {"ordinal", l.ordinal},
                            {"child", l.childItemId},
                            {"childRevision", l.childRevision},
                            {"childFile", l.childFile},
                            {"kind", l.kind},
                            {"instanceName", l.instanceName},
                            {"quantity", l.quantity},
                            {"position", l.position}});
    }
  }
  std::vector<VORVaultWorkspaceFile> files;
  if (FAILED(index.WorkspaceFiles(files))) return fail();
  json fileRows = json::array();
  for (const VORVaultWorkspaceFile& f : files)
    fileRows.push_back({{"path", f.path}, {"item", f.itemId}, {"revision", f.revision}});
  dump["items"] = std::move(itemRows);
  dump["revisions"] = std::move(revisionRows);
  dump["previews"] = std::move(previewRows);
  dump["workspaceFiles"] = std::move(fileRows);
  dump["links"] = std::move(linkRows);
  // The log, oldest first, as it was written.
  if (FAILED(index.EachOperation(VORVaultOperationQuery(), [&](const VORVaultOperation& o) {
        // Rows arrive newest first and are turned round below, as LoadIndex adds them in the order
        // of the array.
        operationRows.push_back({{"time", o.time},
                                 {"user", o.user},
                                 {"operation", o.operation},
                                 {"item", o.itemId},
                                 {"revision", o.revision},
                                 {"detail", o.detail}});
        return S_OK;
      })))
    return fail();
  std::reverse(operationRows.begin(), operationRows.end());
  dump["operations"] = std::move(operationRows);
  return S_OK;
}

// The rows of a dump written into an empty index; item numbers are given
// anew and the rows that name them follow.
HRESULT LoadIndex(VORIVaultIndex& index, const json& dump, VORVaultArchiveCount& count,
                  std::set<std::string>& hashes, std::string& error) {
  auto bad = [&](const std::string& what) {
    error = "index.json: " + what;
    return E_FAIL;
  };
  auto fail = [&]() {
    error = index.LastError();
    return E_FAIL;
  };
  // at() and get() throw when a key is missing or has another type. The catch below turns that
  // into an error text, and the rows written by then are undone by the caller's rollback.
  try {
    // A missing format reads as 0 and is refused like an unknown one.
    if (!dump.is_object() || dump.value("format", 0) != 1) return bad("expected format 1");
    for (const auto& [key, value] : dump.at("meta").items())
      if (FAILED(index.SetMeta(key, value.get<std::string>()))) return fail();
    std::map<long long, long long> ids;
    for (const json& row : dump.at("items")) {
      VORVaultItem item;
      item.uuid = row.at("uuid").get<std::string>();
      item.partNumber = row.at("partNumber").get<std::string>();
      item.fileType = row.at("fileType").get<std::string>();
      item.state = row.at("state").get<int>();
      item.checkedOutBy = row.at("checkedOutBy").get<std::string>();
      item.checkedOutAt = row.at("checkedOutAt").get<long long>();
      // SaveItem fills in item.id with the number this index gives. A row with id 40 that is saved
      // as item 1 makes the pair 40 -> 1, and rows with "item": 40 then go to item 1.
      if (FAILED(index.SaveItem(item))) return fail();
      // A second row with the same id would leave it open which item the later rows mean, so the
      // import stops.
      if (!ids.emplace(row.at("id").get<long long>(), item.id).second)
        return bad("item " + row.at("id").dump() + " listed twice");
      ++count.items;
    }
    // Looks up the new number for a row's "item". It returns false for a number that is not
    // listed, and throws when the key itself is missing. The map must be complete by now, which is
    // why items are loaded first.
    auto itemOf = [&](const json& row, long long& id) {
      auto found = ids.find(row.at("item").get<long long>());
      if (found == ids.end()) return false;
      id = found->second;
      return true;
    };
    for (const json& row : dump.at("revisions")) {
      VORVaultRevision r;
      if (!itemOf(row, r.itemId)) return bad("a revision of no listed item");
      r.number = row.at("number").get<int>();
      r.fileName = row.at("fileName").get<std::string>();
      r.hash = row.at("hash").get<std::string>();
      r.size = row.at("size").get<long long>();
      r.author = row.at("author").get<std::string>();
      r.createdAt = row.at("createdAt").get<long long>();
      r.comment = row.at("comment").get<std::string>();
      // The hash comes from the archive and a folder store makes a file path from it, so its form
      // is checked before a row with it is written.
      if (!VORVaultStore::IsHash(r.hash))
        return bad("'" + r.hash + "' is not a stored file's name");
      // Gathered for the caller, which compares them with the stored files that the archive really
      // brings.
      hashes.insert(r.hash);
      if (FAILED(index.AddRevision(r))) return fail();
      ++count.revisions;
    }
    for (const json& row : dump.at("previews")) {
      VORVaultPreview p;
      if (!itemOf(row, p.itemId)) return bad("a preview of no listed item");
      p.revision = row.at("revision").get<int>();
      p.format = row.at("format").get<std::string>();
      p.sheet = row.at("sheet").get<int>();
      p.fileName = row.at("fileName").get<std::string>();
      p.hash = row.at("hash").get<std::string>();
      if (!VORVaultStore::IsHash(p.hash))
        return bad("'" + p.hash + "' is not a stored file's name");
      hashes.insert(p.hash);
      if (FAILED(index.AddPreview(p))) return fail();
    }
    for (const json& row : dump.at("workspaceFiles")) {
      VORVaultWorkspaceFile f;
      if (!itemOf(row, f.itemId)) return bad("a workspace file of no listed item");
      f.path = row.at("path").get<std::string>();
      f.revision = row.at("revision").get<int>();
      if (FAILED(index.SaveWorkspaceFile(f))) return fail();
    }
    // The pointers of the revisions and the log; an archive written before
    // they were kept has neither: the vault fills the pointers from the
    // stored files when it is next opened.
    if (!dump.contains("links")) {
      if (FAILED(index.SetMeta("links", ""))) return fail();
    } else {
      for (const json& row : dump.at("links")) {
        VORVaultLink l;
        if (!itemOf(row, l.parentItemId)) return bad("a pointer of no listed item");
        l.parentRevision = row.at("revision").get<int>();
        l.ordinal = row.at("ordinal").get<int>();
        long long child = row.at("child").get<long long>();
        auto found = ids.find(child);
        // 0 means a pointer without a child and is kept. Another number must be in the map, so
        // found is valid wherever the next line uses it.
        if (child != 0 && found == ids.end()) return bad("a pointer at no listed item");
        l.childItemId = child == 0 ? 0 : found->second;
        l.childRevision = row.at("childRevision").get<int>();
        l.childFile = row.at("childFile").get<std::string>();
        l.kind = row.at("kind").get<std::string>();
        l.instanceName = row.at("instanceName").get<std::string>();
        l.quantity = row.at("quantity").get<int>();
        l.position = row.at("position").get<std::string>();
        if (FAILED(index.AddLink(l))) return fail();
      }
    }
    if (dump.contains("operations"))
      for (const json& row : dump.at("operations")) {
        VORVaultOperation o;
        long long item = row.at("item").get<long long>();
        auto found = ids.find(item);
        // The log may speak of an item that is not listed. Such a line is kept with item 0, where
        // a revision or pointer would end the import.
        o.itemId = item == 0 || found == ids.end() ? 0 : found->second;
        o.time = row.at("time").get<long long>();
        o.user = row.at("user").get<std::string>();
        o.operation = row.at("operation").get<std::string>();
        o.revision = row.at("revision").get<int>();
        o.detail = row.at("detail").get<std::string>();
        if (FAILED(index.AddOperation(o))) return fail();
      }
  } catch (const json::exception& e) {
    return bad(e.what());
  }
  return S_OK;
}

} // namespace

// Returns S_OK for a sound vault, S_FALSE when problems were found and listed, and E_FAIL when the
// check itself could not be carried out. Rows and store are compared both ways: named files that
// are absent or damaged, then files without a row, then whatever else lies in the store folder.
HRESULT VORVaultVerify(VORVault& vault, VORVaultCheck& check, std::string& error) {
  check = VORVaultCheck();
  Hold hold(vault);
  if (FAILED(hold.Take(error))) return E_FAIL;
  std::map<std::string, std::string> named;
  StoreContent content;
  if (FAILED(NamedFiles(vault.Index(), named, check.rows, error)) ||
      FAILED(ReadStore(vault.Store(), content, error)))
    return E_FAIL;
  check.stored = static_cast<long long>(content.files.size());
  for (const auto& [hash, row] : named) {
    // Such a value has no place in the store, so it is reported before a path would be made from
    // it.
    if (!VORVaultStore::IsHash(hash)) {
      check.problems.push_back({"damaged", hash, "", row, "the row names no stored file"});
      continue;
    }
    const std::string path = LocationOf(vault.Store(), hash);
    if (!content.files.count(hash)) {
      struct stat info {};
      // The store listing takes in regular files alone. If something still lies at the path, it is
      // a link, a folder or the like, and is reported as damaged and not as missing. The first
      // test leaves out stores without paths.
      bool there = path != hash && ::lstat(path.c_str(), &info) == 0;
      check.problems.push_back({there ? "damaged" : "missing", hash, path, row,
                                there ? "not a regular file" : "no such stored file"});
      continue;
    }
    std::string bytes, why;
    // Get checks the bytes against the hash, so this reads the whole content of the named files
    // and finds changed bytes as well as unreadable ones.
    if (FAILED(vault.Store().Get(hash, bytes, &why)))
      check.problems.push_back({"damaged", hash, path, row, why});
  }
  for (const auto& [hash, path] : content.files)
    if (!named.count(hash))
      check.problems.push_back({"left over", hash, path, "", "no row names it"});
  // A link lying where a named file belongs shows up twice: above with the row that needs it, and
  // here as a stray.
  for (VORVaultProblem& stray : content.strays)
    check.problems.push_back(std::move(stray));
  return check.problems.empty() ? S_OK : S_FALSE;
}

// Removes the stored files that no row names and reports them with their total size. A dry run
// fills the same report and leaves the store as it is.
HRESULT VORVaultCollect(VORVault& vault, bool dryRun, VORVaultCollection& collection,
                        std::string& error) {
  collection = VORVaultCollection();
  // Held for writing: a check-in stores its files and names them within one
  // change, so what no row names now, no run is about to name.
  Hold hold(vault);
  if (FAILED(hold.Take(error))) return E_FAIL;
  // A damaged index would name fewer files than it should: never remove by it.
  if (FAILED(vault.CheckIndexBeforeChange(error))) return E_FAIL;
  std::map<std::string, std::string> named;
  long long rows = 0;
  StoreContent content;
  if (FAILED(NamedFiles(vault.Index(), named, rows, error)) ||
      FAILED(ReadStore(vault.Store(), content, error)))
    return E_FAIL;
  std::vector<VORVaultProblem> unnamed;
  for (const auto& [hash, path] : content.files)
    if (!named.count(hash)) unnamed.push_back({"left over", hash, path, "", "no row names it"});
  // Regular files with other names (the temporary file of a write that
  // died) are left over too; anything else stays for a person to look at.
  for (const VORVaultProblem& stray : content.strays)
    if (stray.kind == "left over") unnamed.push_back(stray);
  for (VORVaultProblem& file : unnamed) {
    // A path equal to the hash marks an entry of a store that is not a folder. It is removed
    // through the store, and its size is not known here and counts as 0.
    const bool onDisc = file.path != file.hash;
    // Measured before the removal, since afterwards there is nothing left to measure.
    long long size = onDisc ? SizeOf(file.path) : 0;
    // The first failure ends the run. Files removed before it stay removed, as the index's
    // rollback does not bring them back, and collection lists them.
    if (!dryRun && onDisc && ::unlink(file.path.c_str()) != 0) {
      error = file.path + ": cannot be removed (" + std::strerror(errno) + ")";
      return E_FAIL;
    }
    if (!dryRun && !onDisc && FAILED(vault.Store().Remove(file.hash))) {
      error = file.hash + ": the stored file cannot be removed";
      return E_FAIL;
    }
    collection.bytes += size;
    collection.removed.push_back(std::move(file));
  }
  return S_OK;
}

HRESULT VORVaultExport(VORVault& vault, const std::string& archive, VORVaultArchiveCount& count,
                       std::string& error) {
  count = VORVaultArchiveCount();
  Hold hold(vault);
  if (FAILED(hold.Take(error))) return E_FAIL;
  json dump;
  std::set<std::string> hashes;
  if (FAILED(DumpIndex(vault.Index(), dump, count, hashes, error))) return E_FAIL;
  // The archive is built beside its final place, so that the rename stays within one file system.
  // The process number keeps two exports to the same name from writing into one file.
  const std::string temporary = archive + ".part-" + std::to_string(::getpid());
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  auto fail = [&](const std::string& why) {
    error = why;
    out.close();
    std::remove(temporary.c_str());
    return E_FAIL;
  };
  if (!out) return fail(archive + ": cannot be written");
  std::string index;
  try {
    // The dump is made in memory before a byte is written, because nlohmann's dump throws on text
    // that is not UTF-8.
    index = dump.dump(1) + "\n";
  } catch (const json::exception&) {
    // A name the index holds that is not UTF-8 has no JSON form.
    return fail(archive + ": the index holds a name that is not UTF-8; it cannot be exported");
  }
  // index.json must come first: import refuses an archive that opens with another member, as it
  // loads the rows before the files.
  if (!WriteMember(out, "index.json", index)) return fail(archive + ": cannot be written");
  for (const std::string& hash : hashes) {
    std::string bytes, why;
    // Checked as it is read: a damaged vault is not exported as sound.
    if (FAILED(vault.Store().Get(hash, bytes, &why)))
      return fail(why + " (vorpdi vault verify tells what else is wrong)");
    if (!WriteMember(out, "store/" + hash.substr(0, 2) + "/" + hash, bytes))
      return fail(archive + ": cannot be written");
    ++count.stored;
  }
  // Two blocks of zeros close a tar archive. ReadMember stops at the first of them.
  out << std::string(2 * kBlock, '\0');
  // Pushes out what is still buffered, so that a full disc shows in the next test and not after
  // the rename.
  out.flush();
  if (!out) return fail(archive + ": cannot be written");
  out.close();
  // The rename puts the finished archive in place in one step. Until then an older archive of that
  // name is untouched.
  if (::rename(temporary.c_str(), archive.c_str()) != 0)
    return fail(archive + ": cannot be written (" + std::strerror(errno) + ")");
  return S_OK;
}

// Rows are loaded first, then the stored files are taken in one by one, and the commit comes after
// both are known to match. From Begin on, a failure rolls the rows back and removes the files this
// import added.
HRESULT VORVaultImportArchive(VORVault& vault, const std::string& archive,
                              VORVaultArchiveCount& count, std::string& error) {
  count = VORVaultArchiveCount();
  std::ifstream in(archive, std::ios::binary);
  if (!in) {
    error = archive + ": cannot be read";
    return E_FAIL;
  }
  VORIVaultIndex& index = vault.Index();
  if (FAILED(vault.CheckIndexBeforeChange(error))) return E_FAIL;
  if (FAILED(index.Begin())) {
    error = index.LastError();
    return E_FAIL;
  }
  std::vector<std::string> stored; // stored for the first time: removed on failure
  auto fail = [&](const std::string& why) {
    error = archive + ": " + why + "; nothing was imported";
    index.Rollback();
    for (const std::string& hash : stored)
      vault.Store().Remove(hash);
    return E_FAIL;
  };
  std::vector<VORVaultItem> existing;
  // Asked inside the transaction, so no other writer can add items between this test and the
  // import.
  if (FAILED(index.Items(existing))) return fail(index.LastError());
  if (!existing.empty())
    return fail("the vault " + vault.Folder() + " already holds items (import into a new vault)");
  std::string name, bytes, why;
  // why is empty when a member was read but has another name, or when the archive starts with its
  // end mark; otherwise it tells what is damaged.
  if (!ReadMember(in, name, bytes, why) || name != "index.json")
    return fail(why.empty() ? "its first member is not index.json" : why);
  // Exceptions are switched off for the parse; broken text gives a discarded value, tested on the
  // next line.
  json dump = json::parse(bytes, nullptr, false);
  if (dump.is_discarded()) return fail("index.json is not JSON");
  std::set<std::string> named, seen;
  if (FAILED(LoadIndex(index, dump, count, named, why))) return fail(why);
  while (ReadMember(in, name, bytes, why)) {
    // A member is named store/, two characters of shard, a slash and the hash: 6 + 2 + 1 + 64 =
    // 73, so the hash starts at 9. A name of another length leaves hash empty and is refused
    // below.
    const std::string hash = name.size() == 73 ? name.substr(9) : std::string();
    if (name.compare(0, 6, "store/") != 0 || !VORVaultStore::IsHash(hash) ||
        name.compare(6, 3, hash.substr(0, 2) + "/") != 0)
      return fail(name + ": not a stored file of a vault");
    // Compared before Put: the store would file changed bytes under their own hash, and the row
    // would point at nothing.
    if (VORSha256Hex(bytes) != hash)
      return fail(name + ": damaged (its content does not match its name)");
    std::string put;
    HRESULT hr = vault.Store().Put(bytes, put, &why);
    if (FAILED(hr)) return fail(why);
    // Another success code means the store already had the file. It was there before the import
    // and stays if the import fails.
    if (hr == S_OK) stored.push_back(hash);
    seen.insert(hash);
    ++count.stored;
  }
  // The loop ends both at the end mark and on damage; a text in why tells the second case.
  if (!why.empty()) return fail(why);
  // Without this an archive that lacks a file would import without an error and leave a row whose
  // content cannot be read.
  for (const std::string& hash : named)
    if (!seen.count(hash)) return fail("stored file " + hash + " is named by a row but missing");
  if (FAILED(index.Commit())) return fail(index.LastError());
  return S_OK;
}
