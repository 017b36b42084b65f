#include "VORPdiClassBehaviors.h"

#include "VORPdiServicesLoad.h"
#include "VORSystemServices.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Parallel lists in file order; a host type appears once.
struct Table {
  VORListValVORUnicodeString hostTypes; // lower-cased
  VORListValVORUnicodeString trellanTypes;
  VORListValVORUnicodeString classBehaviors;
  bool loaded = false;
  // Hashed forms of Locate, asked for every item many times: the position of
  // a host type as callers give it (0: not in the table), and the first
  // position of each PDM type.
  std::unordered_map<VORUnicodeString, int> askedHostTypes;
  std::unordered_map<VORUnicodeString, int> firstTrellanTypes;
};

Table& TheTable() {
  static Table table;
  return table;
}

void ForgetTable() {
  TheTable() = Table();
}
VORPdiServicesHook hook(60, "class behaviors", &ForgetTable, &ForgetTable);

// True when the next read would be at the end of the file.
bool AtEnd(std::FILE* file) {
  int c = std::fgetc(file);
  if (c == EOF) return true;
  std::ungetc(c, file);
  return false;
}

// Accepts one line "host;PDM;behaviour". False for a line that ends the
// loading.
bool AcceptRow(const char* line, Table& table) {
  std::size_t length = std::strlen(line);
  // Lines end as in text mode: "\r\n" counts as a line feed.
  if (length && line[length - 1] == '\n') {
    --length;
    if (length && line[length - 1] == '\r') --length;
  }
  std::string_view text(line, length);
  std::size_t first = text.find(';');
  if (first == std::string_view::npos) return false;
  std::size_t second = text.find(';', first + 1);
  if (second == std::string_view::npos) return false;

  VORUnicodeString hostType = VORUnicodeString(text.substr(0, first)).StripSpaces().ToLower();
  VORUnicodeString trellanType =
      VORUnicodeString(text.substr(first + 1, second - first - 1)).StripSpaces();
  VORUnicodeString classBehavior = VORUnicodeString(text.substr(second + 1)).StripSpaces();
  if (hostType.IsEmpty() || trellanType.IsEmpty() || classBehavior.IsEmpty()) return false;

  if (!table.hostTypes.Locate(hostType)) {
    table.hostTypes.Append(hostType);
    table.trellanTypes.Append(trellanType);
    table.classBehaviors.Append(classBehavior);
    table.firstTrellanTypes.try_emplace(trellanType, table.trellanTypes.Size());
  }
  return true;
}

HRESULT LoadTable() {
  Table& table = TheTable();
  if (table.loaded) return S_OK;

  VORUnicodeString path, error;
  if (FAILED(VORPdiFindClassBehaviorTable(path, error))) return E_FAIL;

  std::FILE* file = nullptr;
  if (FAILED(VORFOpen(path, "r", file))) return E_FAIL;
  long long size = 0;
  // A line is never longer than the file; the size bounds the buffer.
  if (FAILED(VORFSize(file, size)) || size < 0 || size > 0x7FFFFFFE) {
    VORFClose(file);
    return E_FAIL;
  }
  std::vector<char> buffer(static_cast<std::size_t>(size) + 2, '\0');
  int bufferSize = static_cast<int>(size) + 2;

  while (!AtEnd(file)) {
    if (FAILED(VORFGets(file, buffer.data(), bufferSize)) || !AcceptRow(buffer.data(), table)) {
      VORFClose(file);
      return E_FAIL;
    }
  }
  if (FAILED(VORFClose(file))) return E_FAIL;
  table.loaded = true;
  return S_OK;
}

} // namespace

HRESULT VORPdiFindClassBehaviorTable(VORUnicodeString& path, VORUnicodeString& error) {
  path = "";
  error = "";
  VORUnicodeString relative;
  VORMakePath("trellan", "ClassBehaviors.txt", relative);
  if (SUCCEEDED(VORGetFilePathFromOfficialVariable("VORReffilesPath", relative, path))) return S_OK;
  VORListValVORUnicodeString folders;
  VORGetOfficialVariable("VORReffilesPath", folders);
  std::string searched;
  for (const VORUnicodeString& folder : folders)
    searched += (searched.empty() ? "" : ", ") + folder.str();
  error = relative.str() + ": the class behaviour table was not found in the reference folders (" +
          (searched.empty() ? std::string("none") : searched) +
          "); set VORReffilesPath to the folder that holds it";
  return E_FAIL;
}

HRESULT VORPdiGetTrellanTypeFromBRASKType(const VORUnicodeString& hostType,
                                          VORUnicodeString& trellanType) {
  LoadTable();
  Table& table = TheTable();
  int at = 0;
  if (table.loaded) {
    auto [found, added] = table.askedHostTypes.try_emplace(hostType, 0);
    if (added) found->second = table.hostTypes.Locate(hostType.ToLower());
    at = found->second;
  } else {
    at = table.hostTypes.Locate(hostType.ToLower());
  }
  if (!at) {
    trellanType = "";
    return E_FAIL;
  }
  trellanType = table.trellanTypes[at];
  return S_OK;
}

HRESULT VORPdiGetClassBehaviorFromTrellanType(const VORUnicodeString& trellanType,
                                              VORUnicodeString& classBehavior) {
  LoadTable();
  const Table& table = TheTable();
  int at = 0;
  if (table.loaded) {
    auto found = table.firstTrellanTypes.find(trellanType);
    at = found == table.firstTrellanTypes.end() ? 0 : found->second;
  } else {
    at = table.trellanTypes.Locate(trellanType);
  }
  if (!at) {
    classBehavior = "";
    return E_FAIL;
  }
  classBehavior = table.classBehaviors[at];
  return S_OK;
}

HRESULT VORPdiGetAllClassBehaviors(VORListValVORUnicodeString& classBehaviors) {
  LoadTable();
  for (const VORUnicodeString& behavior : TheTable().classBehaviors)
    if (!classBehaviors.Locate(behavior)) classBehaviors.Append(behavior);
  return S_OK;
}
