// The stored files of a vault: one file per content, named after the SHA-256
// of its bytes, so that a file checked in unchanged is stored once; the file
// holds the content compressed with zstd when that is smaller, else as it is.
//
//   <vault>/store/<first two hex digits>/<64 hex digits>
#pragma once

#include "VORExport.h"
#include "VORIVaultStore.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <cstddef>
#include <string>
#include <vector>

// The SHA-256 of bytes, as 64 lower-case hex digits.
VOR_EXPORT std::string VORSha256Hex(const std::string& bytes);
// The SHA-256 of a file, read a buffer at a time (never whole in memory);
// size: its length in bytes.
VOR_EXPORT HRESULT VORSha256File(const std::string& path, std::string& hex,
                                 long long* size = nullptr, std::string* error = nullptr);

// A SHA-256 fed piece by piece.
class VOR_EXPORT VORSha256 {
public:
  VORSha256();
  ~VORSha256();
  VORSha256(const VORSha256&) = delete;
  VORSha256& operator=(const VORSha256&) = delete;
  void Update(const void* data, std::size_t size);
  // The digest of what was fed, as 64 lower-case hex digits; starts again.
  std::string HexDigest();

private:
  void* _context;
};

// The stored files of a vault, one per content, named after its SHA-256.
class VOR_EXPORT VORVaultStore : public VORIVaultStore {
public:
  explicit VORVaultStore(std::string folder) : _folder(std::move(folder)) {}
  const std::string& Folder() const { return _folder; }

  // True for 64 lower-case hex digits: the only names the store builds paths from.
  static bool IsHash(const std::string& hash);
  // Where the stored file of a hash lies; empty for a text that is not a hash.
  std::string FileOf(const std::string& hash) const;
  // The stored file's path when its bytes are the content as it is (not
  // compressed), so that it may be copied; empty otherwise.
  std::string PathOf(const std::string& hash) const override;

  // Stores bytes and answers their hash. The file is written and flushed
  // before this returns; bytes already stored are not written again (S_FALSE).
  // A stored file of that name whose content was damaged, or a symbolic link
  // in its place, is written again (S_FALSE too: other revisions name it). A
  // folder, FIFO or the like there, or a store folder that is a link, is an
  // error.
  HRESULT Put(const std::string& bytes, std::string& hash, std::string* error = nullptr) override;
  // The bytes of a stored file, checked against their hash; a symbolic link
  // in its place is refused.
  HRESULT Get(const std::string& hash, std::string& bytes,
              std::string* error = nullptr) const override;
  bool Has(const std::string& hash) const override;
  // Removes a stored file: only for one that a change just stored and then
  // rolled back, so that nothing names it.
  HRESULT Remove(const std::string& hash) override;
  HRESULT Hashes(std::vector<std::string>& hashes, std::string* error = nullptr) const override;

private:
  std::string _folder;
};
