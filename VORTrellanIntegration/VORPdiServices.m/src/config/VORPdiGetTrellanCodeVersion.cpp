/*
 * Reads the version and service pack of the main product and of its client components from the
 * registry and turns them into a double and an int. Each Lookup names two places to search and
 * holds the text once found; ReadText fills it, and ForgetTexts empties all four. The numbers are
 * converted from the text on every call, while the public functions merely choose the records.
 * Failures are not kept, so the next call asks the registry again.
 */
#include "VORPdiGetTrellanCodeVersion.h"

#include "VORPdiServicesLoad.h"
#include "VORRegistry.h"
#include "VORUnicodeString.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Lookup {
  const char16_t* firstKey;
  const char16_t* secondKey;
  const char16_t* valueName;
  // Empty means not read yet.
  VORUnicodeString cached;
};

// The 32-bit view is tried first for the main product and its service pack,
// last for the client components' version, as the installers record them.
Lookup zemVersion{u"SOFTWARE\\Trellan\\TRELLAN Client Components\\About Info",
                  u"SOFTWARE\\Wow6432Node\\Trellan\\TRELLAN Client Components\\About Info",
                  u"Version",
                  {}};
Lookup zemServicePack{u"SOFTWARE\\Wow6432Node\\Trellan\\TRELLAN Client Components\\About Info",
                      u"SOFTWARE\\Trellan\\TRELLAN Client Components\\About Info",
                      u"Sub Ver",
                      {}};
Lookup productVersion{u"SOFTWARE\\Wow6432Node\\Trellan\\Trellan\\About Info",
                      u"SOFTWARE\\Trellan\\Trellan\\About Info",
                      u"Version",
                      {}};
Lookup productServicePack{u"SOFTWARE\\Wow6432Node\\Trellan\\Trellan\\About Info",
                          u"SOFTWARE\\Trellan\\Trellan\\About Info",
                          u"Sub Ver",
                          {}};

void ForgetTexts() {
  zemVersion.cached.Clear();
  zemServicePack.cached.Clear();
  productVersion.cached.Clear();
  productServicePack.cached.Clear();
}
VORPdiServicesHook hook(60, "client version", &ForgetTexts, &ForgetTexts);

HRESULT ReadText(Lookup& lookup, VORUnicodeString& text) {
  if (!lookup.cached.IsEmpty()) {
    text = lookup.cached;
    return S_OK;
  }
  // The second key is tried only when the first cannot be opened, not when the first lacks the
  // value.
  VORHKEY key = nullptr;
  if (VORRegOpenKeyExW(VORHKeyLocalMachine(), lookup.firstKey, 0, VOR_KEY_READ, &key) !=
          VOR_ERROR_SUCCESS &&
      VORRegOpenKeyExW(VORHKeyLocalMachine(), lookup.secondKey, 0, VOR_KEY_READ, &key) !=
          VOR_ERROR_SUCCESS)
    return E_FAIL;
  // Room for far more than the announced size, so the text always ends with
  // zeros whatever the query writes.
  unsigned char buffer[1024] = {};
  // A value longer than these 256 bytes makes the query fail, and the caller gets E_FAIL.
  unsigned long size = 256;
  unsigned long type = 0;
  long status = VORRegQueryValueExW(key, lookup.valueName, nullptr, &type, buffer, &size);
  // Closed before the status is tested, so the failing path does not leave the key open.
  VORRegCloseKey(key);
  if (status != VOR_ERROR_SUCCESS) return E_FAIL;

  std::u16string wide;
  if (type == VOR_REG_DWORD) {
    unsigned long number = 0;
    // The bytes are stored lowest first, so they are gathered from the last one down: 04 00 00 00
    // gives 4.
    for (int i = 3; i >= 0; --i)
      number = (number << 8) | buffer[i];
    wide = VORToUtf16(std::to_string(number));
  } else {
    // Joins two bytes into one character, low byte first, and stops at the first zero or at the
    // returned size, since a registry string need not end with a zero.
    for (unsigned long i = 0; i + 1 < size && i + 1 < sizeof(buffer); i += 2) {
      char16_t c = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
      if (c == 0) break;
      wide += c;
    }
  }
  text = VORFromUtf16(wide);
  lookup.cached = text;
  return S_OK;
}

// The version text with its first "." replaced by the local decimal
// separator, converted as the C runtime reads numbers in that locale.
double ConvertVersion(const VORUnicodeString& text) {
  // Where the separator is a comma, "5.21" becomes "5,21"; left as it was, strtod would stop at
  // the point and return 5. Only the first point is replaced, so "5.21.3" still gives 5.21. Text
  // without a leading number gives 0.
  std::string number = text.str();
  const std::lconv* local = std::localeconv();
  if (local && local->decimal_point && *local->decimal_point) {
    std::size_t dot = number.find('.');
    if (dot != std::string::npos) number.replace(dot, 1, local->decimal_point);
  }
  return std::strtod(number.c_str(), nullptr);
}

// "%d" without its undefined behaviour on overflow: the value is clamped.
void ConvertServicePack(const VORUnicodeString& text, int& servicePack) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(start, &end, 10);
  // No digits: the caller's value is kept, so callers should initialise it.
  if (end == start) return;
  // These limits matter where long is wider than int.
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  servicePack = static_cast<int>(value);
}

HRESULT Version(Lookup& versionLookup, double& version) {
  version = 0.0;
  VORUnicodeString text;
  HRESULT hr = ReadText(versionLookup, text);
  if (FAILED(hr)) return hr;
  version = ConvertVersion(text);
  return hr;
}

// Both texts are read before either is converted, so a missing service pack leaves version at 0
// and servicePack untouched.
HRESULT VersionAndSP(Lookup& versionLookup, Lookup& servicePackLookup, double& version,
                     int& servicePack) {
  version = 0.0;
  VORUnicodeString versionText, servicePackText;
  HRESULT hr = ReadText(versionLookup, versionText);
  if (FAILED(hr)) return hr;
  hr = ReadText(servicePackLookup, servicePackText);
  if (FAILED(hr)) return hr;
  version = ConvertVersion(versionText);
  ConvertServicePack(servicePackText, servicePack);
  return hr;
}

} // namespace

HRESULT VORPdiGetTrellanCodeVersion(double& version) {
  return Version(productVersion, version);
}

HRESULT VORPdiGetTrellanCodeVersionAndSP(double& version, int& servicePack) {
  return VersionAndSP(productVersion, productServicePack, version, servicePack);
}

// Same contract as the product functions, applied to the records of the client components.
HRESULT VORPdiGetTrellanZEMCodeVersion(double& version) {
  return Version(zemVersion, version);
}

HRESULT VORPdiGetTrellanZEMCodeVersionAndSP(double& version, int& servicePack) {
  return VersionAndSP(zemVersion, zemServicePack, version, servicePack);
}
