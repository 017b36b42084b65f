/*
 * Keeps byte strings as files named by their SHA-256 hex digest, in a folder that Put makes on
 * demand. Paths come from PathOf, which gives an empty string for anything but a digest, so Has,
 * Get and Remove test for empty instead of checking the name again. Put hashes on the way in and
 * Get hashes again on the way out, so a file changed on disk is reported, not returned.
 */
#include "VORVaultStore.h"

#include "VORSystemServices.h"

#include <filesystem>

bool VORVaultStore::IsHash(const std::string& hash) {
  if (hash.size() != 64) return false;
  for (char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string VORVaultStore::PathOf(const std::string& hash) const {
  if (!IsHash(hash)) return {};
  // The first two digits name a subfolder: "ab12..." lies at ab/ab12... below the store folder.
  return _folder + "/" + hash.substr(0, 2) + "/" + hash;
}

bool VORVaultStore::Has(const std::string& hash) const {
  std::string path = PathOf(hash);
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

HRESULT VORVaultStore::Put(const std::string& bytes, std::string& hash, std::string* error) {
  hash = VORSha256Hex(bytes);
  std::string path = PathOf(hash);
  // A stored file of the right size is this content: its name is its hash.
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec) &&
      std::filesystem::file_size(path, ec) == bytes.size() && !ec)
    return S_FALSE;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) {
    if (error) *error = path + ": the store folder cannot be made (" + ec.message() + ")";
    return E_FAIL;
  }
  if (FAILED(VORWriteFileAtomic(path, bytes))) {
    if (error) *error = path + ": the stored file cannot be written";
    return E_FAIL;
  }
  return S_OK;
}

HRESULT VORVaultStore::Get(const std::string& hash, std::string& bytes, std::string* error) const {
  std::string path = PathOf(hash);
  if (path.empty()) {
    if (error) *error = "'" + hash + "' is not the name of a stored file";
    return E_INVALIDARG;
  }
  std::string read;
  if (FAILED(VORReadFile(path, read))) {
    if (error) *error = path + ": the stored file cannot be read";
    return E_FAIL;
  }
  if (VORSha256Hex(read) != hash) {
    if (error) *error = path + ": the stored file is damaged (its content does not match its name)";
    return E_FAIL;
  }
  // Assigned only after the hash has matched, so a failed Get leaves the caller's string as it
  // was.
  bytes = std::move(read);
  return S_OK;
}

HRESULT VORVaultStore::Remove(const std::string& hash) {
  std::string path = PathOf(hash);
  if (path.empty()) return E_INVALIDARG;
  std::error_code ec;
  return std::filesystem::remove(path, ec) ? S_OK : S_FALSE;
}
