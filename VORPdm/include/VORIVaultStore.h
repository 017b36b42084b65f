// The stored files of a vault, behind one interface: a folder of files on this
// machine (VORVaultStore) or the tables of a server database. Both name a
// content by the SHA-256 of its bytes and check every read against it.
#pragma once

#include "VORExport.h"
#include "VORResult.h"

#include <string>
#include <vector>

class VOR_EXPORT VORIVaultStore {
public:
  virtual ~VORIVaultStore() = default;

  // Stores bytes and answers their hash: S_OK when they were not stored yet,
  // S_FALSE when they were (or a damaged copy was written again).
  virtual HRESULT Put(const std::string& bytes, std::string& hash,
                      std::string* error = nullptr) = 0;
  // The bytes of a stored file, checked against their hash.
  virtual HRESULT Get(const std::string& hash, std::string& bytes,
                      std::string* error = nullptr) const = 0;
  virtual bool Has(const std::string& hash) const = 0;
  // Removes a stored file that nothing names (one a change stored and then
  // rolled back).
  virtual HRESULT Remove(const std::string& hash) = 0;
  // The path of a stored file on this machine's disc, which may be copied as
  // it is; empty when the store is not a folder here (a server's store) or
  // for a text that is not a hash.
  virtual std::string PathOf(const std::string& hash) const = 0;
  // The hashes of every stored file, in no particular order.
  virtual HRESULT Hashes(std::vector<std::string>& hashes, std::string* error = nullptr) const = 0;
};
