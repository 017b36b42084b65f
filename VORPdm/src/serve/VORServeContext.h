// What the request handlers of the vault server share: the vaults they read
// (one per worker), the answers they build.
#pragma once

#include "VORVault.h"
#include "VORVaultServer.h"

#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorserve {

// The vaults of the workers: each request borrows one for its duration, so no
// two threads ever share a connection to the index.
class VaultPool {
public:
  HRESULT Open(const std::string& folder, int count, std::string& error);

  class Lease {
  public:
    Lease(VaultPool& pool, VORVault* vault) : _pool(pool), _vault(vault) {}
    ~Lease() { _pool.Return(_vault); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    VORVault& operator*() const { return *_vault; }
    VORVault* operator->() const { return _vault; }

  private:
    VaultPool& _pool;
    VORVault* _vault;
  };
  Lease Borrow();

private:
  void Return(VORVault* vault);
  std::vector<std::unique_ptr<VORVault>> _vaults;
  std::vector<VORVault*> _free;
  std::mutex _mutex;
  std::condition_variable _returned;
};

// An error answer: an HTML page, or for /api/ a JSON object {"error": message}.
void Fail(const httplib::Request& req, httplib::Response& res, int status,
          const std::string& message);
bool IsApi(const httplib::Request& req);

// A JSON answer; texts that are not valid UTF-8 get U+FFFD.
void SendJson(httplib::Response& res, const std::string& text);

// Registers the pages and the JSON interface.
void AddRoutes(httplib::Server& server, VaultPool& vaults, const VORBomWriter& bomWriter);

} // namespace vorserve
