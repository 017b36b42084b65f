// The vault in a browser: an HTTP server, read-only on a vault, with pages for
// people and a JSON interface (/api/...) for the pages and for scripts.
// docs/serve.md describes both.
//
// Requests are served by a fixed number of worker threads, each with its own
// connection to the vault's index; connections waiting for a worker queue up
// to a bound, after which the server stops accepting until one is free.
#pragma once

#include "VORPdmQueries.h"
#include "VORResult.h"

#include <functional>
#include <memory>
#include <string>

// Writes the bill of materials of a stored revision for a download, in a
// format ("csv", "cyclonedx", "json"), as the tool's bom command writes it;
// name: how the revision is named in it ("piston@2"). False and error when it
// cannot.
using VORBomWriter = std::function<bool(const VORPdmBaseline& bom, const std::string& format,
                                        const std::string& name, std::string& bytes,
                                        std::string& error)>;

struct VORVaultServerOptions {
  std::string vault;        // the vault folder
  std::string host = "127.0.0.1";
  int port = 8080;          // 0: a free port, chosen when binding
  // The secret a browser gives once on the login page and a script in an
  // "Authorization: Bearer" header. Empty: no login (loopback only).
  std::string token;
  int threads = 8;          // workers, each with a connection to the index
  int queue = 64;           // connections accepted and waiting for a worker
  int readTimeoutSeconds = 5;
  int writeTimeoutSeconds = 5;
  int keepAliveSeconds = 2;
  // The downloads of a BOM; without it only the JSON of the page is offered.
  VORBomWriter bomWriter;
};

// True for the addresses that only this machine reaches (127.0.0.0/8, ::1,
// "localhost"): the server may listen there without a token.
bool VORIsLoopbackAddress(const std::string& host);

class VORVaultServer {
public:
  explicit VORVaultServer(VORVaultServerOptions options);
  ~VORVaultServer();
  VORVaultServer(const VORVaultServer&) = delete;
  VORVaultServer& operator=(const VORVaultServer&) = delete;

  // Opens the vault and binds the address; afterwards Port() is the port.
  // Refuses a vault folder without an index, and an address beyond loopback
  // without a token.
  HRESULT Bind(std::string& error);
  int Port() const;
  // Serves until Stop (from another thread or a signal handler's thread).
  HRESULT Run();
  void Stop();

  struct Impl;

private:
  std::unique_ptr<Impl> _impl;
};
