#include "VORVaultServer.h"

#include "VORServeContext.h"
#include "VORServeHtml.h"
#include "VORVaultStore.h"

#include <arpa/inet.h>
#include <sqlite3.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using httplib::Request;
using httplib::Response;

constexpr const char* kCookie = "vorpdi_session";

// Pages and scripts come from this server only; stored files are never run.
constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

// A fixed number of workers and a bounded queue: when every worker is busy
// and the queue is full, the accepting thread waits here, so connections wait
// in the listen backlog instead of piling up in memory.
class BoundedPool : public httplib::TaskQueue {
public:
  BoundedPool(int threads, int capacity) : _capacity(capacity > 0 ? capacity : 1) {
    for (int i = 0; i < (threads > 0 ? threads : 1); ++i)
      _threads.emplace_back([this] { Work(); });
  }
  ~BoundedPool() override = default;

  void enqueue(std::function<void()> fn) override {
    std::unique_lock<std::mutex> lock(_mutex);
    _space.wait(lock, [&] { return _jobs.size() < _capacity || _shutdown; });
    _jobs.push_back(std::move(fn));
    _ready.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _shutdown = true;
    }
    _ready.notify_all();
    _space.notify_all();
    for (std::thread& t : _threads) t.join();
  }

private:
  void Work() {
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock<std::mutex> lock(_mutex);
        _ready.wait(lock, [&] { return !_jobs.empty() || _shutdown; });
        if (_jobs.empty()) return; // shut down, and nothing left to serve
        fn = std::move(_jobs.front());
        _jobs.pop_front();
      }
      _space.notify_one();
      fn();
    }
  }

  const std::size_t _capacity;
  std::vector<std::thread> _threads;
  std::deque<std::function<void()>> _jobs;
  std::mutex _mutex;
  std::condition_variable _ready, _space;
  bool _shutdown = false;
};

// The library listens with a backlog of 5: a burst of clients beyond it waits
// a second for the kernel's retry. Listening again on the bound socket sets
// a backlog that fits the queue.
class Server : public httplib::Server {
public:
  void SetBacklog(int backlog) {
    socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET) ::listen(sock, backlog);
  }
};

// Equal texts, in a time that does not depend on where they differ: both are
// hashed first, so neither their lengths nor their bytes show in the timing.
bool SameSecret(const std::string& a, const std::string& b) {
  std::string x = VORSha256Hex(a), y = VORSha256Hex(b);
  unsigned char diff = 0;
  for (std::size_t i = 0; i < x.size(); ++i) diff = static_cast<unsigned char>(diff | (x[i] ^ y[i]));
  return diff == 0;
}

std::string RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  std::size_t got = 0;
  while (got < bytes) {
    ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// The value of one cookie of the request; empty when it has none.
std::string CookieValue(const Request& req, const std::string& name) {
  auto range = req.headers.equal_range("Cookie");
  for (auto it = range.first; it != range.second; ++it) {
    const std::string& header = it->second;
    std::size_t pos = 0;
    while (pos < header.size()) {
      std::size_t end = header.find(';', pos);
      if (end == std::string::npos) end = header.size();
      std::string pair = header.substr(pos, end - pos);
      std::size_t start = pair.find_first_not_of(' ');
      std::size_t eq = pair.find('=');
      if (start != std::string::npos && eq != std::string::npos &&
          pair.compare(start, eq - start, name) == 0 && eq - start == name.size())
        return pair.substr(eq + 1);
      pos = end + 1;
    }
  }
  return "";
}

std::string LoginPage(const std::string& message) {
  std::string body = "<h1>Sign in</h1>";
  if (!message.empty()) body += "<p class=\"error\">" + vorserve::Escape(message) + "</p>";
  body += "<form method=\"post\" action=\"/login\" class=\"login\">"
          "<label>Token <input type=\"password\" name=\"token\" autocomplete=\"current-password\" "
          "autofocus required></label> <button type=\"submit\">Sign in</button></form>"
          "<p class=\"hint\">The server was started with a token file: give its contents.</p>";
  return vorserve::Page("Sign in", body);
}

} // namespace

bool VORIsLoopbackAddress(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

struct VORVaultServer::Impl {
  VORVaultServerOptions options;
  Server server;
  vorserve::VaultPool vaults;
  std::string session; // the cookie value of a signed-in browser
  int port = 0;
  bool bound = false, running = false, stopRequested = false, stopped = false;
  std::mutex stopping;

  bool SignedIn(const Request& req) const {
    if (options.token.empty()) return true;
    std::string auth = req.get_header_value("Authorization");
    if (auth.rfind("Bearer ", 0) == 0 && SameSecret(auth.substr(7), options.token)) return true;
    std::string cookie = CookieValue(req, kCookie);
    return !cookie.empty() && SameSecret(cookie, session);
  }

  void Setup() {
    const VORVaultServerOptions& o = options;
    const int threads = o.threads, queue = o.queue;
    server.new_task_queue = [threads, queue] { return new BoundedPool(threads, queue); };
    server.set_read_timeout(o.readTimeoutSeconds, 0);
    server.set_write_timeout(o.writeTimeoutSeconds, 0);
    server.set_keep_alive_timeout(o.keepAliveSeconds);
    server.set_keep_alive_max_count(100);
    // Nothing here takes more than a login form.
    server.set_payload_max_length(8 * 1024);
    server.set_tcp_nodelay(true);
    server.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                {"Referrer-Policy", "no-referrer"},
                                {"X-Frame-Options", "DENY"},
                                {"Cross-Origin-Resource-Policy", "same-origin"}});

    server.set_pre_routing_handler([this](const Request& req, Response& res) {
      // Headers beyond what a browser sends are refused before any work.
      std::size_t headerBytes = 0;
      for (const auto& [name, value] : req.headers) headerBytes += name.size() + value.size() + 4;
      if (req.headers.size() > 100 || headerBytes > 16 * 1024) {
        res.status = 431;
        res.set_content("request headers too large\n", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
      }
      // The sign-in page needs its style sheet and icon.
      if (req.path == "/login" || req.path == "/static/app.css" ||
          req.path == "/static/favicon.svg" || SignedIn(req))
        return httplib::Server::HandlerResponse::Unhandled;
      res.status = 401;
      if (vorserve::IsApi(req)) {
        res.set_header("WWW-Authenticate", "Bearer");
        vorserve::SendJson(res, "{\"error\":\"sign in first: give the token\"}");
      } else {
        res.set_content(LoginPage(""), "text/html; charset=utf-8");
      }
      return httplib::Server::HandlerResponse::Handled;
    });

    server.set_post_routing_handler([](const Request&, Response& res) {
      // Stored files set their own, stricter policy.
      if (!res.has_header("Content-Security-Policy"))
        res.set_header("Content-Security-Policy", kPagePolicy);
      if (!res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
    });

    server.set_error_handler([](const Request& req, Response& res) {
      // Answers the library gave without a handler (no route, bad request):
      // an error page of ours. Handlers that failed set their own body.
      if (!res.body.empty()) return;
      vorserve::Fail(req, res, res.status,
                     res.status == 404   ? "no such page"
                     : res.status == 414 ? "the address is too long"
                     : res.status == 413 ? "the request is too large"
                                         : "the request was refused");
    });
    server.set_exception_handler([](const Request& req, Response& res, std::exception_ptr) {
      vorserve::Fail(req, res, 500, "the server failed to answer this request");
    });

    server.Get("/login", [](const Request&, Response& res) {
      res.set_content(LoginPage(""), "text/html; charset=utf-8");
    });
    server.Post("/login", [this](const Request& req, Response& res) {
      if (options.token.empty()) {
        res.set_redirect("/items", 303);
        return;
      }
      if (!req.has_param("token") || !SameSecret(req.get_param_value("token"), options.token)) {
        res.status = 401;
        res.set_content(LoginPage("That is not the token."), "text/html; charset=utf-8");
        return;
      }
      res.set_header("Set-Cookie",
                     std::string(kCookie) + "=" + session + "; Path=/; HttpOnly; SameSite=Strict");
      res.set_redirect("/items", 303);
    });
    server.Post("/logout", [](const Request&, Response& res) {
      res.set_header("Set-Cookie", std::string(kCookie) +
                                       "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
      res.set_redirect("/login", 303);
    });
    vorserve::AddRoutes(server, vaults, options.bomWriter);
  }
};

VORVaultServer::VORVaultServer(VORVaultServerOptions options) : _impl(std::make_unique<Impl>()) {
  _impl->options = std::move(options);
}

VORVaultServer::~VORVaultServer() {
  Stop();
}

HRESULT VORVaultServer::Bind(std::string& error) {
  Impl& impl = *_impl;
  const VORVaultServerOptions& o = impl.options;
  if (o.token.empty() && !VORIsLoopbackAddress(o.host)) {
    error = o.host + ": listening beyond this machine needs a token (--token-file FILE)";
    return E_INVALIDARG;
  }
  std::error_code ec;
  const bool server = o.vault.rfind("postgresql://", 0) == 0 || o.vault.rfind("postgres://", 0) == 0;
  if (!server && !std::filesystem::is_regular_file(o.vault + "/index.sqlite", ec)) {
    error = o.vault + ": not a vault (no index.sqlite in it)";
    return E_INVALIDARG;
  }
  // SQLite counts every allocation under one process-wide lock unless told
  // not to; with a worker per connection that lock would serialise them all.
  // (Only possible before SQLite's first use; later it changes nothing.)
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  if (FAILED(impl.vaults.Open(o.vault, o.threads, error))) return E_FAIL;
  impl.session = RandomHex(32);
  impl.Setup();
  if (o.port == 0) {
    impl.port = impl.server.bind_to_any_port(o.host);
    if (impl.port <= 0) {
      error = o.host + ": cannot listen there";
      return E_FAIL;
    }
  } else {
    if (!impl.server.bind_to_port(o.host, o.port)) {
      error = o.host + ":" + std::to_string(o.port) +
              ": cannot listen there (in use, or not an address of this machine)";
      return E_FAIL;
    }
    impl.port = o.port;
  }
  impl.server.SetBacklog(std::max(128, o.queue + o.threads));
  impl.bound = true;
  return S_OK;
}

int VORVaultServer::Port() const {
  return _impl->port;
}

HRESULT VORVaultServer::Run() {
  {
    std::lock_guard<std::mutex> lock(_impl->stopping);
    if (!_impl->bound || _impl->stopRequested) return _impl->bound ? S_OK : E_FAIL;
    _impl->running = true;
  }
  bool ok = _impl->server.listen_after_bind();
  return ok ? S_OK : E_FAIL;
}

void VORVaultServer::Stop() {
  if (!_impl) return;
  {
    std::lock_guard<std::mutex> lock(_impl->stopping);
    _impl->stopRequested = true;
    if (!_impl->running || _impl->stopped) return; // Run, if it comes, returns at once
    _impl->stopped = true;
  }
  // Run has started: stop its accept loop once it is in it.
  for (int i = 0; i < 500 && !_impl->server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  _impl->server.stop();
}
