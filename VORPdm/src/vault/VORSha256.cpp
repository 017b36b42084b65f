// SHA-256 through libcrypto's EVP interface, fed as bytes arrive, so that a
// file of any size is hashed in a buffer's worth of memory.
#include "VORVaultStore.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// When the context cannot be allocated, _context stays null: Update then ignores its bytes and
// HexDigest returns an empty string.
VORSha256::VORSha256() : _context(EVP_MD_CTX_new()) {
  if (_context) EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(_context), EVP_sha256(), nullptr);
}

VORSha256::~VORSha256() {
  EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(_context));
}

void VORSha256::Update(const void* data, std::size_t size) {
  if (_context && size) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(_context), data, size);
}

// Finalising ends the running hash, so the context is initialised again before returning; a second
// call without an Update gives the digest of no bytes.
std::string VORSha256::HexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!_context || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(_context), digest, &length) != 1)
    return {};
  static const char* digits = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    // High four bits first: byte 0xa7 becomes "a7".
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 0xf];
  }
  // Ready for the next content.
  EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(_context), EVP_sha256(), nullptr);
  return hex;
}

std::string VORSha256Hex(const std::string& bytes) {
  VORSha256 sha;
  sha.Update(bytes.data(), bytes.size());
  return sha.HexDigest();
}

// hex and size are set only after the whole file has been read; a failed open or read leaves both
// untouched. size and error may be null.
HRESULT VORSha256File(const std::string& path, std::string& hex, long long* size,
                      std::string* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = path + ": cannot be read (" + std::strerror(errno) + ")";
    return E_FAIL;
  }
  VORSha256 sha;
  // One 1 MiB buffer per thread, kept between calls, so threads hashing at once never share it.
  static thread_local std::string buffer(1 << 20, '\0');
  long long total = 0;
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    // A signal interrupted the read before any byte arrived, so nothing is lost by retrying.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // The message is built before close, which could change errno.
      if (error) *error = path + ": cannot be read (" + std::strerror(errno) + ")";
      ::close(fd);
      return E_FAIL;
    }
    if (got == 0) break;
    sha.Update(buffer.data(), static_cast<std::size_t>(got));
    total += got;
  }
  ::close(fd);
  hex = sha.HexDigest();
  if (size) *size = total;
  return S_OK;
}
