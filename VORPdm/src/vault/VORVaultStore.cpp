#include "VORVaultStore.h"

#include "VORSystemServices.h"

#include <zstd.h>

#include <cstring>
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

// Stored files are compressed with zstd when that makes them smaller, else
// kept as they are (as every file of an older vault is). The name tells the
// content, so the form is told by trying: a file that starts like a zstd
// frame and decompresses to bytes of that hash is compressed; a file whose
// own bytes have the hash is kept as it is. Nothing else is sound.
constexpr int kLevel = 9;
constexpr unsigned char kMagic[4] = {0x28, 0xb5, 0x2f, 0xfd};

bool LooksCompressed(const std::string& stored) {
  return stored.size() >= 4 && std::memcmp(stored.data(), kMagic, 4) == 0;
}

// The content of a stored file, checked against its hash: true and content
// when sound.
bool Decode(const std::string& stored, const std::string& hash, std::string& content) {
  if (LooksCompressed(stored)) {
    unsigned long long size = ZSTD_getFrameContentSize(stored.data(), stored.size());
    // The frame tells its size; a forged one is not believed beyond the
    // largest file the platform reads.
    if (size != ZSTD_CONTENTSIZE_ERROR && size != ZSTD_CONTENTSIZE_UNKNOWN &&
        size <= static_cast<unsigned long long>(VORMaxFileSize())) {
      std::string plain(size, '\0');
      std::size_t got = ZSTD_decompress(plain.data(), plain.size(), stored.data(), stored.size());
      if (!ZSTD_isError(got) && got == size && VORSha256Hex(plain) == hash) {
        content = std::move(plain);
        return true;
      }
    }
  }
  if (VORSha256Hex(stored) != hash) return false;
  content = stored;
  return true;
}

// What is written for a content: its zstd frame when smaller, else itself.
std::string Encode(const std::string& content) {
  std::string frame(ZSTD_compressBound(content.size()), '\0');
  std::size_t size =
      ZSTD_compress(frame.data(), frame.size(), content.data(), content.size(), kLevel);
  if (ZSTD_isError(size) || size >= content.size()) return content;
  frame.resize(size);
  return frame;
}

} // namespace

bool VORVaultStore::IsHash(const std::string& hash) {
  if (hash.size() != 64) return false;
  for (char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string VORVaultStore::FileOf(const std::string& hash) const {
  if (!IsHash(hash)) return {};
  return _folder + "/" + hash.substr(0, 2) + "/" + hash;
}

std::string VORVaultStore::PathOf(const std::string& hash) const {
  std::string path = FileOf(hash);
  if (path.empty()) return path;
  // A compressed file is not the content: it cannot be copied as it is. Nor
  // can one that merely starts like a frame be told from one without reading it.
  std::string start;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char head[4];
    start.assign(head, std::fread(head, 1, sizeof head, file));
    std::fclose(file);
  }
  return LooksCompressed(start) ? std::string() : path;
}

bool VORVaultStore::Has(const std::string& hash) const {
  std::string path = FileOf(hash);
  return !path.empty() && KindOf(path) == Kind::File;
}

HRESULT VORVaultStore::Put(const std::string& bytes, std::string& hash, std::string* error) {
  hash = VORSha256Hex(bytes);
  std::string path = FileOf(hash);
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
    std::string stored, content;
    if (SUCCEEDED(VORReadFile(path, stored)) && Decode(stored, hash, content) && content == bytes)
      return S_FALSE;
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
  if (FAILED(VORWriteFileAtomic(path, Encode(bytes), why)))
    return fail(why.empty() ? path + ": the stored file cannot be written" : why);
  return repaired ? S_FALSE : S_OK;
}

HRESULT VORVaultStore::Get(const std::string& hash, std::string& bytes, std::string* error) const {
  std::string path = FileOf(hash);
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
  std::string content;
  if (!Decode(read, hash, content)) {
    if (error) *error = path + ": the stored file is damaged (its content does not match its name)";
    return E_FAIL;
  }
  bytes = std::move(content);
  return S_OK;
}

HRESULT VORVaultStore::Remove(const std::string& hash) {
  std::string path = FileOf(hash);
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
