#include "VORUuid.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

#include <sys/random.h>
#include <unistd.h>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDashPosition(std::size_t i) {
  return i == 8 || i == 13 || i == 18 || i == 23;
}

} // namespace

HRESULT VORUuid::Parse(const VORUnicodeString& text, VORUuid& uuid) {
  const std::string& s = text.str();
  if (s.size() != 36) return E_INVALIDARG;
  std::array<std::uint8_t, 16> bytes{};
  int half = 0;
  std::size_t byte = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsDashPosition(i)) {
      if (s[i] != '-') return E_INVALIDARG;
      continue;
    }
    int value = HexValue(s[i]);
    if (value < 0) return E_INVALIDARG;
    if (half == 0) {
      bytes[byte] = static_cast<std::uint8_t>(value << 4);
      half = 1;
    } else {
      bytes[byte++] |= static_cast<std::uint8_t>(value);
      half = 0;
    }
  }
  uuid._bytes = bytes;
  return S_OK;
}

bool VORUuid::IsValidText(const VORUnicodeString& text) {
  VORUuid ignored;
  return SUCCEEDED(Parse(text, ignored));
}

namespace {

// Fills bytes from the system's random source: getrandom(2), which blocks
// only until the kernel's pool is first initialised, else /dev/urandom. Each
// call takes fresh bytes, so threads and processes never share a sequence.
void SystemRandom(std::uint8_t* bytes, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    ssize_t n = ::getrandom(bytes + filled, size - filled, 0);
    if (n > 0) {
      filled += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  if (filled == size) return;
  if (std::FILE* urandom = std::fopen("/dev/urandom", "rb")) {
    filled += std::fread(bytes + filled, 1, size - filled, urandom);
    std::fclose(urandom);
  }
  if (filled == size) return;
  // No system source at all (a sandbox without /dev): one generator, seeded
  // from the clock and the process and used under a lock, rather than none.
  static std::mutex lock;
  static std::mt19937_64 fallback(
      static_cast<std::uint64_t>(
          std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
      static_cast<std::uint64_t>(::getpid()) << 40);
  std::lock_guard<std::mutex> held(lock);
  for (; filled < size; ++filled)
    bytes[filled] = static_cast<std::uint8_t>(fallback() >> 56);
}

} // namespace

VORUuid VORUuid::Generate() {
  std::array<std::uint8_t, 16> bytes{};
  SystemRandom(bytes.data(), bytes.size());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  return VORUuid(bytes);
}

VORUnicodeString VORUuid::UUID_to_chaine() const {
  static const char* digits = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < _bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[_bytes[i] >> 4];
    text += digits[_bytes[i] & 0x0f];
  }
  return text;
}

bool VORUuid::IsNil() const {
  for (std::uint8_t b : _bytes)
    if (b) return false;
  return true;
}
