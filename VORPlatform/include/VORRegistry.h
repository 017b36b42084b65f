// The host system's registry: keys below predefined roots, holding named
// string and integer values. Key and value names are compared without regard
// to ASCII case, as the system does.
//
// Where the values come from (docs/registry.md): the file named by the
// environment variable VOR_REGISTRY_FILE, in the registry editor's export
// format, read on the first registry access after the platform is loaded; and
// values set by VORRegistry::SetString / SetDword. Everything is forgotten at
// platform unload.
#pragma once

#include "VORExport.h"
#include "VORUtf.h"

#include "VORResult.h"
#include "VORUnicodeString.h"

#include <string>
#include <string_view>

// The system's own result codes of the registry functions (not HRESULTs).
constexpr long VOR_ERROR_SUCCESS = 0;
constexpr long VOR_ERROR_FILE_NOT_FOUND = 2;
constexpr long VOR_ERROR_INVALID_HANDLE = 6;
constexpr long VOR_ERROR_INVALID_PARAMETER = 87;
constexpr long VOR_ERROR_MORE_DATA = 234;

constexpr unsigned long VOR_KEY_READ = 0x20019;
constexpr unsigned long VOR_REG_SZ = 1;
constexpr unsigned long VOR_REG_DWORD = 4;

struct VORRegKey;
using VORHKEY = VORRegKey*;

// The predefined roots.
VOR_EXPORT VORHKEY VORHKeyLocalMachine();
VOR_EXPORT VORHKEY VORHKeyCurrentUser();

// Opens subKey below root (a predefined root or an open key). A key exists when
// it holds values, was named by a file, or lies above such a key. 0 and an open
// key in *result, or VOR_ERROR_FILE_NOT_FOUND (*result null).
VOR_EXPORT long VORRegOpenKeyExW(VORHKEY root, const char16_t* subKey, unsigned long options,
                                 unsigned long desired, VORHKEY* result);
// Reads a value of an open key. type (may be null) receives its type. With data
// null, *dataSize receives the size needed. A string is written as UTF-16
// with its terminating zero; an integer as 4 little-endian bytes. When
// *dataSize is too small: VOR_ERROR_MORE_DATA and *dataSize the size needed,
// nothing written. A missing value: VOR_ERROR_FILE_NOT_FOUND.
VOR_EXPORT long VORRegQueryValueExW(VORHKEY key, const char16_t* valueName, unsigned long* reserved,
                                    unsigned long* type, unsigned char* data,
                                    unsigned long* dataSize);
// Closes a key opened by VORRegOpenKeyExW (roots are ignored).
VOR_EXPORT long VORRegCloseKey(VORHKEY key);

// The UTF-8 and UTF-16 conversions of the system (VORToUtf16, VORFromUtf16)
// are those of VORUtf.h.

// Managing the stand-in's content.
class VOR_EXPORT VORRegistry {
public:
  // keyPath is the full path with its root ("HKEY_LOCAL_MACHINE\SOFTWARE\...",
  // "HKLM\..." also accepted). E_INVALIDARG for an unknown root or empty name.
  static HRESULT SetString(std::string_view keyPath, std::string_view valueName,
                           std::string_view value);
  static HRESULT SetDword(std::string_view keyPath, std::string_view valueName,
                          unsigned long value);
  // Removes one value, or a key with everything below it. S_FALSE when absent.
  static HRESULT DeleteValue(std::string_view keyPath, std::string_view valueName);
  static HRESULT DeleteKey(std::string_view keyPath);

  // Applies the text of a registry export (see docs/registry.md) on top of the
  // current content. All or nothing: on a malformed line nothing changes and
  // *error (when given) names the source, the line and the problem.
  static HRESULT LoadText(std::string_view text, std::string_view sourceName,
                          std::string* error = nullptr);
  static HRESULT LoadFile(const VORUnicodeString& path, std::string* error = nullptr);
  // The problem found in the file of VOR_REGISTRY_FILE, or empty.
  static std::string LastFileError();

  // Forgets every key and value (the file is not read again until unload).
  static void Clear();
  // Number of successful VORRegOpenKeyExW calls and of keys still open (tests).
  static int OpenCount();
  static int OpenKeys();
};
