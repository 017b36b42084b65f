/*
 * Hands out a fixed set of open vaults to concurrent requests and writes the JSON and error
 * answers. Open must fill the pool before the first Borrow; after that each Lease holds a vault
 * taken off the free list, and its destructor puts the vault back and wakes one waiter.
 */
#include "VORServeContext.h"

#include "VORServeHtml.h"

#include <nlohmann/json.hpp>

namespace vorserve {

HRESULT VaultPool::Open(const std::string& folder, int count, std::string& error) {
  for (int i = 0; i < (count > 0 ? count : 1); ++i) {
    std::unique_ptr<VORVault> vault;
    // A server database without a vault is refused, never given one.
    if (FAILED(VORVault::Open(folder, vault, error, nullptr, 30000, false))) return E_FAIL;
    // _vaults owns the vault and _free only points at it; moving the unique_ptr leaves this
    // pointer valid.
    _free.push_back(vault.get());
    _vaults.push_back(std::move(vault));
  }
  return S_OK;
}

VaultPool::Lease VaultPool::Borrow() {
  std::unique_lock<std::mutex> lock(_mutex);
  // Waits without a time limit while all vaults are lent.
  _returned.wait(lock, [&] { return !_free.empty(); });
  VORVault* vault = _free.back();
  _free.pop_back();
  return Lease(*this, vault);
}

void VaultPool::Return(VORVault* vault) {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _free.push_back(vault);
  }
  _returned.notify_one();
}

bool IsApi(const httplib::Request& req) {
  return req.path.rfind("/api/", 0) == 0;
}

void SendJson(httplib::Response& res, const std::string& text) {
  res.set_content(text, "application/json; charset=utf-8");
}

void Fail(const httplib::Request& req, httplib::Response& res, int status,
          const std::string& message) {
  res.status = status;
  if (IsApi(req)) {
    nlohmann::json body = {{"error", message}};
    // The default handler would throw on a message that is not valid UTF-8.
    SendJson(res, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return;
  }
  std::string title = status == 404 ? "Not found" : status == 400 ? "Bad request" : "Error";
  res.set_content(Page(title, "<h1>" + Escape(title) + "</h1><p class=\"error\">" +
                                  Escape(message) + "</p><p><a href=\"/items\">All items</a></p>"),
                  "text/html; charset=utf-8");
}

} // namespace vorserve
