#include "VORVaultStore.h"

#include "VORSystemServices.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What stands at a path of the store, as lstat sees it: links are not followed.
enum class Kind { Missing, File, Folder, Link, Other, Unknown };

Kind KindOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? Kind::Missing : Kind::Unknown;
  if (S_ISREG(info.st_mode)) return Kind::File;
  if (S_ISDIR(info.st_mode)) return Kind::Folder;
  if (S_ISLNK(info.st_mode)) return Kind::Link;
  return Kind::Other;
}

const char* KindText(Kind kind) {
  switch (kind) {
  case Kind::Folder:
    return "a folder";
  case Kind::Link:
    return "a symbolic link";
  case Kind::Missing:
    return "missing";
  case Kind::Unknown:
    return "not readable";
  default:
    return "not a regular file";
  }
}

} // namespace

bool VORVaultStore::IsHash(const std::string& hash) {
  if (hash.size() != 64) return false;
  for (char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string VORVaultStore::PathOf(const std::string& hash) const {
  if (!IsHash(hash)) return {};
  return _folder + "/" + hash.substr(0, 2) + "/" + hash;
}

bool VORVaultStore::Has(const std::string& hash) const {
  std::string path = PathOf(hash);
  return !path.empty() && KindOf(path) == Kind::File;
}

HRESULT VORVaultStore::Put(const std::string& bytes, std::string& hash, std::string* error) {
  hash = VORSha256Hex(bytes);
  std::string path = PathOf(hash);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return E_FAIL;
  };
  // The store and its folders are folders of the vault: a link there would
  // send the vault's files elsewhere.
  const std::string shard = std::filesystem::path(path).parent_path().string();
  for (const std::string& folder : {_folder, shard}) {
    Kind kind = KindOf(folder);
    if (kind != Kind::Missing && kind != Kind::Folder)
      return fail(folder + ": the store folder is " + KindText(kind) + ", not a folder");
  }
  std::error_code ec;
  std::filesystem::create_directories(shard, ec);
  if (ec || KindOf(shard) != Kind::Folder)
    return fail(path + ": the store folder cannot be made (" +
                (ec ? ec.message() : std::string("not a folder")) + ")");
  // A file of that name is these bytes unless it was damaged or replaced: a
  // damaged copy or a link in its place is written again (the revisions that
  // name it get their bytes back), anything else is left for a person to see.
  bool repaired = false;
  switch (Kind kind = KindOf(path)) {
  case Kind::Missing:
    break;
  case Kind::File: {
    std::string stored;
    if (SUCCEEDED(VORReadFile(path, stored)) && stored == bytes) return S_FALSE;
    repaired = true;
    break;
  }
  case Kind::Link:
    if (::unlink(path.c_str()) != 0)
      return fail(path + ": a symbolic link in the store cannot be removed");
    repaired = true;
    break;
  default:
    return fail(path + ": the stored file is " + KindText(kind) + ", not a regular file");
  }
  std::string why;
  if (FAILED(VORWriteFileAtomic(path, bytes, why)))
    return fail(why.empty() ? path + ": the stored file cannot be written" : why);
  return repaired ? S_FALSE : S_OK;
}

HRESULT VORVaultStore::Get(const std::string& hash, std::string& bytes, std::string* error) const {
  std::string path = PathOf(hash);
  if (path.empty()) {
    if (error) *error = "'" + hash + "' is not the name of a stored file";
    return E_INVALIDARG;
  }
  // The stored file itself, never what a link in its place leads to.
  if (Kind kind = KindOf(path); kind == Kind::Link) {
    if (error) *error = path + ": the stored file is " + KindText(kind) + ", not a regular file";
    return E_FAIL;
  }
  std::string read, why;
  if (FAILED(VORReadFile(path, read, why))) {
    if (error) *error = "the stored file cannot be read: " + why;
    return E_FAIL;
  }
  if (VORSha256Hex(read) != hash) {
    if (error) *error = path + ": the stored file is damaged (its content does not match its name)";
    return E_FAIL;
  }
  bytes = std::move(read);
  return S_OK;
}

HRESULT VORVaultStore::Remove(const std::string& hash) {
  std::string path = PathOf(hash);
  if (path.empty()) return E_INVALIDARG;
  std::error_code ec;
  return std::filesystem::remove(path, ec) ? S_OK : S_FALSE;
}

HRESULT VORVaultStore::Hashes(std::vector<std::string>& hashes, std::string* error) const {
  hashes.clear();
  std::error_code ec;
  if (!std::filesystem::exists(_folder, ec)) return S_OK;
  for (std::filesystem::directory_iterator shard(_folder, ec), end; !ec && shard != end;
       shard.increment(ec)) {
    if (!shard->is_directory(ec) || shard->is_symlink(ec)) continue;
    for (std::filesystem::directory_iterator file(shard->path(), ec); !ec && file != end;
         file.increment(ec)) {
      std::string name = file->path().filename().string();
      if (IsHash(name) && name.compare(0, 2, shard->path().filename().string()) == 0)
        hashes.push_back(name);
    }
  }
  if (ec) {
    if (error) *error = _folder + ": the store cannot be listed (" + ec.message() + ")";
    return E_FAIL;
  }
  return S_OK;
}
