/*
 * Runs the vault's web server until a signal or a server error ends it. The listen address and the
 * token are checked first, then the stop signals are blocked, the server is bound, and a waiting
 * thread is started that turns a signal into a call to Stop. Run holds the main thread meanwhile,
 * and the waiter is joined before the server goes out of scope.
 */
#include "Serve.h"

#include "Bom.h"

#include "Options.h"
#include "Output.h"

#include "VORVaultServer.h"

#include <sys/stat.h>

#include <charconv>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

// Reads the token: the file's first line, without its line end.
bool ReadToken(const std::string& file, std::string& token, std::string& error) {
  struct stat info {};
  // A folder or a pipe is refused as well as a missing file; a link to a regular file passes, as
  // stat follows it.
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = file + ": --token-file: no such file";
    return false;
  }
  // Any permission bit for group or others brings the warning, so mode 640 warns and 600 does not.
  // The token is still used.
  if (info.st_mode & (S_IRWXG | S_IRWXO))
    std::cerr << "vorpdi serve: warning: " << EscapeControl(file)
              << ": others can read the token file (chmod 600 keeps it yours)\n";
  std::ifstream in(file, std::ios::binary);
  std::getline(in, token);
  // Binary reading and getline leave the carriage return of a CRLF file in place, and it would
  // otherwise count as part of the token.
  if (!token.empty() && token.back() == '\r') token.pop_back();
  // An empty or unopenable file leaves the token empty and is reported here too.
  if (token.size() < 16) {
    error = file + ": --token-file: the token is shorter than 16 characters";
    return false;
  }
  return true;
}

// ADDR:PORT, [IPV6]:PORT or :PORT (loopback).
bool ParseListen(const std::string& text, std::string& host, int& port, std::string& error) {
  // The last colon splits off the port, as an IPv6 address has colons of its own: [::1]:8080 gives
  // the address ::1, without its brackets, and the port 8080.
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    error = "--listen: expected ADDR:PORT, got '" + text + "'";
    return false;
  }
  std::string address = text.substr(0, colon), number = text.substr(colon + 1);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
    address = address.substr(1, address.size() - 2);
  int value = -1;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The number must be used up to its end, so 80x is refused, as are an empty port and one too
  // large for an int. The outputs are set only once everything has passed.
  if (number.empty() || ec != std::errc() || end != number.data() + number.size() || value < 0 ||
      value > 65535) {
    error = "--listen: expected a port from 0 to 65535, got '" + number + "'";
    return false;
  }
  host = address.empty() ? "127.0.0.1" : address;
  port = value;
  return true;
}

// Lets the waiting thread reach the server, which lives on the stack of RunServe. It is set after
// a successful Bind and cleared once that thread has been joined.
VORVaultServer* gServer = nullptr;

} // namespace

std::string ServeHelpText() {
  return "usage: vorpdi serve --vault DIR [--listen ADDR:PORT] [--token-file FILE]\n"
         "\n"
         "Serves the vault to a browser: the items (searchable, sortable, paged), each item's\n"
         "revisions, preview, sheets and uses, a revision's structure and BOM, the comparison\n"
         "of two revisions, the vault's log; and the JSON interface behind them (/api/...,\n"
         "docs/serve.md). Read-only on the vault. Ctrl-C stops it.\n"
         "\n"
         "options:\n"
         "  --vault DIR           the vault folder (or a server vault's address)\n"
         "  --listen ADDR:PORT    where to listen (default 127.0.0.1:8080; port 0: a free one)\n"
         "  --token-file FILE     a secret (16 characters or more, a file only you can read)\n"
         "                        that a browser gives once on the login page and a script in\n"
         "                        an \"Authorization: Bearer\" header; needed to listen on an\n"
         "                        address other machines reach\n"
         "  --threads N           worker threads (default 8)\n"
         "\n"
         "exit codes: 0 stopped by Ctrl-C or SIGTERM, 1 the server could not start, 2 usage error\n";
}

int RunServe(const Options& given) {
  VORVaultServerOptions options;
  options.vault = given.vault;
  options.threads = given.threads;
  options.bomWriter = WriteStoredBom;
  std::string error;
  // A bad address is a usage error, while a bad token file below counts as a failed start.
  if (!ParseListen(given.listen, options.host, options.port, error)) {
    PrintUsageError(given, error);
    return kExitUsage;
  }
  const std::string& tokenFile = given.tokenFile;
  if (!tokenFile.empty() && !ReadToken(tokenFile, options.token, error)) {
    std::cerr << "vorpdi serve: " << EscapeControl(error) << "\n";
    return kExitFailed;
  }

  // Ctrl-C and SIGTERM are taken by a thread of our own, which stops the
  // server; the workers never see them.
  sigset_t signals;
  // A new thread inherits the signal mask, so the block must be in place before any thread of the
  // server or the waiter starts. The sigwait below also relies on these signals being blocked.
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Writing to a connection the browser has closed would otherwise end the whole process.
  std::signal(SIGPIPE, SIG_IGN);

  VORVaultServer server(options);
  if (FAILED(server.Bind(error))) {
    std::cerr << "vorpdi serve: " << EscapeControl(error) << "\n";
    return kExitFailed;
  }
  gServer = &server;
  // An IPv6 host needs its brackets back in the URL: ::1 is printed as [::1]. The port comes from
  // the server, as port 0 asks for a free one.
  std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
  std::cout << "vorpdi serve: listening on http://" << host << ":" << server.Port() << "/"
            << (options.token.empty() ? "" : " (sign in with the token)") << std::endl;
  // If Run ends by itself, the wake-up signal below makes this thread call Stop after Run has
  // returned, so Stop must allow that.
  std::thread waiter([&signals] {
    int number = 0;
    sigwait(&signals, &number);
    if (gServer) gServer->Stop();
  });
  HRESULT hr = server.Run();
  // Run also ends when the server fails; wake the waiter so it can end.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  gServer = nullptr;
  std::cout << "vorpdi serve: stopped" << std::endl;
  return SUCCEEDED(hr) ? kExitOk : kExitFailed;
}
