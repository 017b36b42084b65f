#include "VORRegistry.h"

#include "VORLoadHooks.h"
#include "VORSystemServices.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

struct VORRegKey {
  std::string path; // canonical, lower-case, with its root
};

namespace {

struct Value {
  unsigned long type = VOR_REG_SZ;
  std::string text;
  unsigned long number = 0;
};
// Values by lower-case name ("" for the default value).
using Key = std::map<std::string, Value>;
using Store = std::map<std::string, Key>;

struct State {
  Store store;
  std::set<VORRegKey*> open;
  bool fileRead = false;
  std::string fileError;
  int openCount = 0;
};

State& Registry() {
  static State state;
  return state;
}

VORRegKey& LocalMachine() {
  static VORRegKey key{"hkey_local_machine"};
  return key;
}
VORRegKey& CurrentUser() {
  static VORRegKey key{"hkey_current_user"};
  return key;
}

void Unload() {
  State& state = Registry();
  for (VORRegKey* key : state.open)
    delete key;
  state = State();
}
VORPlatformHook hook(25, "registry", nullptr, &Unload);

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = Lower(c);
  return out;
}

// Lower-case, separators made single backslashes, none at either end.
std::string Canonical(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!out.empty() && out.back() != '\\') out += '\\';
    } else {
      out += Lower(c);
    }
  }
  while (!out.empty() && out.back() == '\\')
    out.pop_back();
  return out;
}

// The canonical full path of keyPath, or empty when its root is unknown.
std::string FullPath(std::string_view keyPath) {
  std::string path = Canonical(keyPath);
  std::size_t cut = path.find('\\');
  std::string root = path.substr(0, cut);
  std::string rest = cut == std::string::npos ? std::string() : path.substr(cut);
  if (root == "hkey_local_machine" || root == "hklm") return "hkey_local_machine" + rest;
  if (root == "hkey_current_user" || root == "hkcu") return "hkey_current_user" + rest;
  return {};
}

bool KeyExists(const Store& store, const std::string& path) {
  if (path == LocalMachine().path || path == CurrentUser().path) return true;
  auto at = store.lower_bound(path);
  if (at == store.end()) return false;
  if (at->first == path) return true;
  return at->first.size() > path.size() && at->first.compare(0, path.size(), path) == 0 &&
         at->first[path.size()] == '\\';
}

void EraseKey(Store& store, const std::string& path) {
  auto at = store.lower_bound(path);
  while (at != store.end() && at->first.compare(0, path.size(), path) == 0 &&
         (at->first.size() == path.size() || at->first[path.size()] == '\\'))
    at = store.erase(at);
}

std::string Utf16FromBytes(std::string_view bytes, std::string* problem) {
  std::u16string wide;
  if (bytes.size() % 2) {
    *problem = "UTF-16 text with an odd number of bytes";
    return {};
  }
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return VORFromUtf16(wide);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// Reads a quoted string at the start of text (escapes \\ and \"); answers the
// rest after the closing quote, or false with a problem.
bool ReadQuoted(std::string_view& text, std::string& out, std::string& problem) {
  if (text.empty() || text.front() != '"') {
    problem = "a quoted name or string was expected";
    return false;
  }
  out.clear();
  for (std::size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      text.remove_prefix(i + 1);
      return true;
    }
    if (c == '\\') {
      if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) {
        problem = "a backslash in a quoted text must be followed by \\ or \"";
        return false;
      }
      c = text[++i];
    }
    out += c;
  }
  problem = "a quoted text has no closing quote";
  return false;
}

bool ParseDword(std::string_view digits, unsigned long& value) {
  if (digits.empty() || digits.size() > 8) return false;
  value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    value = value * 16 + static_cast<unsigned long>(d);
  }
  return true;
}

// Applies one registry export to store; false with a problem and its line.
bool Apply(std::string_view text, Store& store, std::string& problem, int& lineNumber) {
  std::string converted;
  if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
      static_cast<unsigned char>(text[1]) == 0xFE) {
    converted = Utf16FromBytes(text.substr(2), &problem);
    if (!problem.empty()) {
      lineNumber = 0;
      return false;
    }
    text = converted;
  } else if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }

  std::string current;  // the key of the last header; empty before the first
  bool deleted = false; // the last header removed its key
  bool first = true;
  lineNumber = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    line = Trim(line);
    if (!line.empty() && line.back() == '\r') line = Trim(line.substr(0, line.size() - 1));
    if (line.empty() || line.front() == ';') continue;
    if (first && (line == "Windows Registry Editor Version 5.00" || line == "REGEDIT4")) {
      first = false;
      continue;
    }
    first = false;

    if (line.front() == '[') {
      if (line.back() != ']') {
        problem = "a key header must end with ]";
        return false;
      }
      std::string_view name = line.substr(1, line.size() - 2);
      deleted = !name.empty() && name.front() == '-';
      if (deleted) name.remove_prefix(1);
      current = FullPath(Trim(name));
      if (current.empty()) {
        problem = "the key must start with HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER";
        return false;
      }
      if (current.find('\\') == std::string::npos) {
        problem = "a root key cannot be named as a key";
        return false;
      }
      if (deleted)
        EraseKey(store, current);
      else
        store[current];
      continue;
    }

    if (current.empty()) {
      problem = "a value comes before any [key] header";
      return false;
    }
    if (deleted) {
      problem = "a value follows a key that was removed with [-...]";
      return false;
    }
    std::string name;
    if (line.front() == '@') {
      line.remove_prefix(1);
    } else if (!ReadQuoted(line, name, problem)) {
      return false;
    } else if (name.empty()) {
      problem = "a value name is empty (use @ for the default value)";
      return false;
    }
    line = Trim(line);
    if (line.empty() || line.front() != '=') {
      problem = "a value name must be followed by =";
      return false;
    }
    line = Trim(line.substr(1));
    Key& key = store[current];
    if (line == "-") {
      key.erase(ToLower(name));
    } else if (!line.empty() && line.front() == '"') {
      Value value;
      if (!ReadQuoted(line, value.text, problem)) return false;
      if (!Trim(line).empty()) {
        problem = "text follows the closing quote of a string";
        return false;
      }
      key[ToLower(name)] = std::move(value);
    } else if (line.starts_with("dword:")) {
      Value value;
      value.type = VOR_REG_DWORD;
      if (!ParseDword(line.substr(6), value.number)) {
        problem = "dword: must be followed by 1 to 8 hexadecimal digits";
        return false;
      }
      key[ToLower(name)] = std::move(value);
    } else {
      problem = "unsupported value (only \"strings\", dword: and - are known)";
      return false;
    }
  }
  return true;
}

void EnsureFileRead() {
  State& state = Registry();
  if (state.fileRead) return;
  state.fileRead = true;
  const char* file = VORGetEnv("VOR_REGISTRY_FILE");
  if (!file || !*file) return;
  std::string error;
  if (FAILED(VORRegistry::LoadFile(file, &error))) {
    state.fileError = error;
    std::fprintf(stderr, "VORRegistry: %s\n", error.c_str());
  }
}

bool IsOpen(VORHKEY key) {
  return key == &LocalMachine() || key == &CurrentUser() || Registry().open.count(key) != 0;
}

} // namespace

VORHKEY VORHKeyLocalMachine() {
  return &LocalMachine();
}
VORHKEY VORHKeyCurrentUser() {
  return &CurrentUser();
}

long VORRegOpenKeyExW(VORHKEY root, const char16_t* subKey, unsigned long, unsigned long,
                      VORHKEY* result) {
  if (!result) return VOR_ERROR_INVALID_PARAMETER;
  *result = nullptr;
  EnsureFileRead();
  if (!root || !IsOpen(root)) return VOR_ERROR_INVALID_HANDLE;
  std::string path = root->path;
  if (subKey) {
    std::string sub = Canonical(VORFromUtf16(subKey));
    if (!sub.empty()) path += "\\" + sub;
  }
  State& state = Registry();
  if (!KeyExists(state.store, path)) return VOR_ERROR_FILE_NOT_FOUND;
  *result = new VORRegKey{path};
  state.open.insert(*result);
  ++state.openCount;
  return VOR_ERROR_SUCCESS;
}

long VORRegQueryValueExW(VORHKEY key, const char16_t* valueName, unsigned long*,
                         unsigned long* type, unsigned char* data, unsigned long* dataSize) {
  if (!key || !IsOpen(key)) return VOR_ERROR_INVALID_HANDLE;
  if (data && !dataSize) return VOR_ERROR_INVALID_PARAMETER;
  State& state = Registry();
  auto keyAt = state.store.find(key->path);
  if (keyAt == state.store.end()) return VOR_ERROR_FILE_NOT_FOUND;
  std::string name = ToLower(valueName ? VORFromUtf16(valueName) : std::string());
  auto valueAt = keyAt->second.find(name);
  if (valueAt == keyAt->second.end()) return VOR_ERROR_FILE_NOT_FOUND;
  const Value& value = valueAt->second;

  std::string bytes;
  if (value.type == VOR_REG_DWORD) {
    for (int i = 0; i < 4; ++i)
      bytes += static_cast<char>((value.number >> (8 * i)) & 0xFF);
  } else {
    std::u16string wide = VORToUtf16(value.text);
    wide += u'\0';
    for (char16_t c : wide) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>((c >> 8) & 0xFF);
    }
  }
  if (type) *type = value.type;
  if (!data) {
    if (dataSize) *dataSize = static_cast<unsigned long>(bytes.size());
    return VOR_ERROR_SUCCESS;
  }
  if (*dataSize < bytes.size()) {
    *dataSize = static_cast<unsigned long>(bytes.size());
    return VOR_ERROR_MORE_DATA;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  *dataSize = static_cast<unsigned long>(bytes.size());
  return VOR_ERROR_SUCCESS;
}

long VORRegCloseKey(VORHKEY key) {
  if (key == &LocalMachine() || key == &CurrentUser()) return VOR_ERROR_SUCCESS;
  State& state = Registry();
  if (!key || !state.open.erase(key)) return VOR_ERROR_INVALID_HANDLE;
  delete key;
  return VOR_ERROR_SUCCESS;
}

HRESULT VORRegistry::SetString(std::string_view keyPath, std::string_view valueName,
                               std::string_view value) {
  EnsureFileRead();
  std::string path = FullPath(keyPath);
  if (path.empty() || path.find('\\') == std::string::npos) return E_INVALIDARG;
  Value stored;
  stored.text = std::string(value);
  Registry().store[path][ToLower(valueName)] = std::move(stored);
  return S_OK;
}

HRESULT VORRegistry::SetDword(std::string_view keyPath, std::string_view valueName,
                              unsigned long value) {
  EnsureFileRead();
  std::string path = FullPath(keyPath);
  if (path.empty() || path.find('\\') == std::string::npos) return E_INVALIDARG;
  Value stored;
  stored.type = VOR_REG_DWORD;
  stored.number = value & 0xFFFFFFFFul;
  Registry().store[path][ToLower(valueName)] = std::move(stored);
  return S_OK;
}

HRESULT VORRegistry::DeleteValue(std::string_view keyPath, std::string_view valueName) {
  EnsureFileRead();
  std::string path = FullPath(keyPath);
  if (path.empty()) return E_INVALIDARG;
  auto at = Registry().store.find(path);
  if (at == Registry().store.end()) return S_FALSE;
  return at->second.erase(ToLower(valueName)) ? S_OK : S_FALSE;
}

HRESULT VORRegistry::DeleteKey(std::string_view keyPath) {
  EnsureFileRead();
  std::string path = FullPath(keyPath);
  if (path.empty() || path.find('\\') == std::string::npos) return E_INVALIDARG;
  Store& store = Registry().store;
  if (!KeyExists(store, path)) return S_FALSE;
  EraseKey(store, path);
  return S_OK;
}

HRESULT VORRegistry::LoadText(std::string_view text, std::string_view sourceName,
                              std::string* error) {
  EnsureFileRead();
  Store copy = Registry().store;
  std::string problem;
  int line = 0;
  if (!Apply(text, copy, problem, line)) {
    if (error) {
      *error = std::string(sourceName);
      if (line > 0) *error += ":" + std::to_string(line);
      *error += ": " + problem;
    }
    return E_FAIL;
  }
  Registry().store = std::move(copy);
  return S_OK;
}

HRESULT VORRegistry::LoadFile(const VORUnicodeString& path, std::string* error) {
  // Reading the file named by the environment counts as having read it.
  Registry().fileRead = true;
  std::string content;
  std::string problem;
  if (FAILED(VORReadFile(path, content, problem))) {
    if (error)
      *error = path.str() + ": the registry file cannot be read: " + VORFileProblem(path, problem);
    return E_FAIL;
  }
  return LoadText(content, path.str(), error);
}

std::string VORRegistry::LastFileError() {
  EnsureFileRead();
  return Registry().fileError;
}

void VORRegistry::Clear() {
  State& state = Registry();
  state.fileRead = true;
  state.store.clear();
}

int VORRegistry::OpenCount() {
  return Registry().openCount;
}
int VORRegistry::OpenKeys() {
  return static_cast<int>(Registry().open.size());
}
