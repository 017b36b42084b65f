#include "VORSystemServices.h"

#include "VORLoadHooks.h"
#include "VORSessionChanges.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#ifndef VOR_REFFILES_FROM_LIBRARY
#define VOR_REFFILES_FROM_LIBRARY "../share/VORPdiServices/reffiles"
#endif

namespace fs = std::filesystem;

namespace {
// Every question asked of the file system through these functions.
unsigned long long gFileSystemQueries = 0;
VORRealPathObserver gRealPathObserver = nullptr;
HRESULT ResolveRealPath(const VORUnicodeString& path, VORUnicodeString& realPath);

// Overrides of the process environment; an empty optional hides the variable.
std::map<std::string, std::optional<std::string>>& Overrides() {
  static std::map<std::string, std::optional<std::string>> overrides;
  return overrides;
}

void UnloadEnvironment() {
  Overrides().clear();
}
VORPlatformHook hook(5, "environment", nullptr, &UnloadEnvironment);

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

} // namespace

const char* VORGetEnv(const char* name) {
  if (!name || !*name) return nullptr;
  auto& overrides = Overrides();
  auto found = overrides.find(name);
  if (found != overrides.end()) return found->second ? found->second->c_str() : nullptr;
  return std::getenv(name);
}

HRESULT VORGetEnv(const char* name, VORUnicodeString& value) {
  const char* text = VORGetEnv(name);
  if (!text) return E_FAIL;
  value = text;
  return S_OK;
}

void VORSetEnv(const char* name, const char* value) {
  VORNoteSessionChange();
  if (!name || !*name) return;
  Overrides()[name] = value ? std::optional<std::string>(value) : std::nullopt;
}

void VORResetEnv(const char* name) {
  VORNoteSessionChange();
  if (name) Overrides().erase(name);
}

VORUnicodeString VORGetOEMEnvironment() {
  const char* value = VORGetEnv("VOR_OEM_ENVIRONMENT");
  return value ? value : "";
}

char VORPathSeparator() {
  return '/';
}

HRESULT VORGetRealPath(const VORUnicodeString& path, VORUnicodeString& realPath, int) {
  if (path.IsEmpty()) return E_FAIL;
  if (!gRealPathObserver) {
    ++gFileSystemQueries;
    return ResolveRealPath(path, realPath);
  }
  VORUnicodeString resolved;
  HRESULT hr = ResolveRealPath(path, resolved);
  gRealPathObserver(path, hr, resolved);
  if (SUCCEEDED(hr)) realPath = std::move(resolved);
  return hr;
}

namespace {
// The path with the host's separators ("\\" as "/").
std::string SystemPath(const VORUnicodeString& path) {
  std::string text = path.str();
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

// The system's real path of an existing path; false when it does not resolve.
bool SystemRealPath(const std::string& text, VORUnicodeString& realPath) {
  char* resolved = ::realpath(text.c_str(), nullptr);
  if (!resolved) return false;
  realPath = std::string(resolved);
  std::free(resolved);
  return true;
}

HRESULT ResolveRealPath(const VORUnicodeString& path, VORUnicodeString& realPath) {
  std::string text = SystemPath(path);
  // A path that exists resolves in one pass; weakly_canonical would test it
  // first and then resolve it all the same.
  if (SystemRealPath(text, realPath)) return S_OK;
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(text), ec);
  if (ec) return E_FAIL;
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  if (ec) canonical = absolute.lexically_normal();
  std::string result = canonical.string();
  // A folder keeps no trailing separator (except the root).
  while (result.size() > 1 && result.back() == '/')
    result.pop_back();
  realPath = result;
  return S_OK;
}
} // namespace

HRESULT VORGetExistingRealPath(const VORUnicodeString& path, VORUnicodeString& realPath) {
  ++gFileSystemQueries;
  if (path.IsEmpty()) return S_FALSE;
  return SystemRealPath(SystemPath(path), realPath) ? S_OK : S_FALSE;
}

HRESULT VORGetRealPathInFolder(const VORUnicodeString& realFolder, const VORUnicodeString& name,
                               VORUnicodeString& realPath) {
  ++gFileSystemQueries;
  const std::string& folder = realFolder.str();
  const std::string& entry = name.str();
  if (folder.empty() || folder[0] != '/' || entry.empty() || entry == "." || entry == ".." ||
      entry.find_first_of("/\\") != std::string::npos)
    return S_FALSE;
  std::string joined;
  joined.reserve(folder.size() + 1 + entry.size());
  joined = folder;
  if (joined.back() != '/') joined += '/';
  joined += entry;
  struct stat status;
  if (::lstat(joined.c_str(), &status) != 0 || S_ISLNK(status.st_mode)) return S_FALSE;
  realPath = std::move(joined);
  return S_OK;
}

HRESULT VORGetFolderStamp(const VORUnicodeString& realFolder, VORFolderStamp& stamp) {
  ++gFileSystemQueries;
  const std::string& folder = realFolder.str();
  struct stat status;
  if (folder.empty() || ::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    return S_FALSE;
  auto ns = [](const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
  };
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  constexpr long long kSettledNs = 2000000000LL;
  stamp.device = static_cast<unsigned long long>(status.st_dev);
  stamp.inode = static_cast<unsigned long long>(status.st_ino);
  stamp.modifiedNs = ns(status.st_mtim);
  stamp.changedNs = ns(status.st_ctim);
  stamp.settled = ns(now) - stamp.modifiedNs >= kSettledNs;
  return S_OK;
}

HRESULT VORReadFolderEntries(const VORUnicodeString& realFolder, std::vector<std::string>& plain,
                             std::vector<std::string>& others, std::size_t maxEntries) {
  ++gFileSystemQueries;
  plain.clear();
  others.clear();
  const std::string& folder = realFolder.str();
  if (folder.empty() || folder[0] != '/') return S_FALSE;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return S_FALSE;
  bool whole = true;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (plain.size() + others.size() >= maxEntries) {
      whole = false;
      break;
    }
    bool known = entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK;
    (known ? plain : others).emplace_back(name);
  }
  if (errno != 0) whole = false;
  ::closedir(listing);
  if (!whole) {
    plain.clear();
    others.clear();
    return S_FALSE;
  }
  return S_OK;
}

void VORSplitPath(const VORUnicodeString& path, VORUnicodeString& directory,
                  VORUnicodeString& fileName) {
  const std::string& s = path.str();
  std::size_t at = s.find_last_of("/\\");
  if (at == std::string::npos) {
    directory = "";
    fileName = s;
    return;
  }
  directory = s.substr(0, at == 0 ? 1 : at);
  fileName = s.substr(at + 1);
}

bool VORHoldsControlCharacter(const std::string& path) {
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

VORUnicodeString VORGetFileName(const VORUnicodeString& path) {
  const std::string& s = path.str();
  std::size_t at = s.find_last_of("/\\");
  return at == std::string::npos ? s : s.substr(at + 1);
}

VORUnicodeString VORGetFileExtension(const VORUnicodeString& path) {
  VORUnicodeString directory, name;
  VORSplitPath(path, directory, name);
  int dot = name.SearchLast(".");
  if (dot < 0) return "";
  return name.SubString(dot + 1);
}

HRESULT VORMakePath(const VORUnicodeString& directory, const VORUnicodeString& name,
                    VORUnicodeString& path) {
  if (directory.IsEmpty()) {
    path = name;
    return S_OK;
  }
  std::string result = directory.str();
  std::string tail = name.str();
  if (!IsSeparator(result.back())) result += VORPathSeparator();
  std::size_t skip = 0;
  while (skip < tail.size() && IsSeparator(tail[skip]))
    ++skip;
  path = result + tail.substr(skip);
  return S_OK;
}

VORUnicodeString VORDefaultReffilesFolder() {
  // The folder of the shared library this function is in, wherever the build
  // or the installed tree has been put. The library does not move while it is
  // loaded: the folder is found once.
  static const VORUnicodeString folder = [] {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&VORDefaultReffilesFolder), &info) == 0 || !info.dli_fname)
      return VORUnicodeString();
    std::error_code ec;
    fs::path library = fs::weakly_canonical(fs::path(info.dli_fname), ec);
    if (ec) library = fs::path(info.dli_fname);
    return VORUnicodeString(
        (library.parent_path() / VOR_REFFILES_FROM_LIBRARY).lexically_normal().string());
  }();
  return folder;
}

HRESULT VORGetOfficialVariable(const char* variable, VORListValVORUnicodeString& folders) {
  if (!variable) return E_FAIL;
  folders.RemoveAll();
  const char* value = VORGetEnv(variable);
  std::string text;
  if (value)
    text = value;
  else if (std::string(variable) == "VORReffilesPath")
    text = VORDefaultReffilesFolder().str();
  else
    return E_FAIL;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) folders.Append(VORUnicodeString(text.substr(start, end - start)));
    start = end + 1;
  }
  return folders.Size() ? S_OK : E_FAIL;
}

HRESULT VORGetFilePathFromOfficialVariable(const char* variable,
                                           const VORUnicodeString& relativePath,
                                           VORUnicodeString& fullPath) {
  VORListValVORUnicodeString folders;
  if (FAILED(VORGetOfficialVariable(variable, folders))) return E_FAIL;
  for (const VORUnicodeString& folder : folders) {
    VORUnicodeString candidate;
    VORMakePath(folder, relativePath, candidate);
    if (VORFileExists(candidate)) {
      fullPath = candidate;
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT VORFileStat(const VORUnicodeString& path, VORFileStatus* status) {
  ++gFileSystemQueries;
  if (path.IsEmpty()) return E_FAIL;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return E_FAIL;
  if (status) {
    status->size = static_cast<long long>(info.st_size);
    status->modified = info.st_mtime;
    status->accessed = info.st_atime;
    status->created = info.st_ctime;
    // Nanoseconds hold the years 1678 to 2261; a time outside them is kept at
    // the nearest end, so that it still compares as earlier or later.
    constexpr long long kNs = 1000000000LL;
    constexpr long long kLimit = std::numeric_limits<long long>::max() / kNs - 1;
    long long seconds = static_cast<long long>(info.st_mtim.tv_sec);
    if (seconds > kLimit)
      status->modifiedNs = std::numeric_limits<long long>::max();
    else if (seconds < -kLimit)
      status->modifiedNs = std::numeric_limits<long long>::min();
    else
      status->modifiedNs = seconds * kNs + info.st_mtim.tv_nsec;
    status->isDirectory = S_ISDIR(info.st_mode);
    status->isRegular = S_ISREG(info.st_mode);
  }
  return S_OK;
}

HRESULT VORSetFileTimeNs(const VORUnicodeString& path, long long modifiedNs) {
  ++gFileSystemQueries;
  if (path.IsEmpty()) return E_FAIL;
  long long seconds = modifiedNs / 1000000000LL, rest = modifiedNs % 1000000000LL;
  if (rest < 0) {
    rest += 1000000000LL;
    --seconds;
  }
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT; // access time unchanged
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>(rest);
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? S_OK : E_FAIL;
}

bool VORFileExists(const VORUnicodeString& path) {
  return SUCCEEDED(VORFileStat(path));
}

HRESULT VORIsFileReadOnly(const VORUnicodeString& path) {
  ++gFileSystemQueries;
  struct stat info {};
  if (path.IsEmpty() || ::stat(path.c_str(), &info) != 0) return E_FAIL;
  // A file without any write permission is marked read-only by its owner:
  // that holds for a process that could write it anyway (the superuser),
  // since a save replaces the file rather than writing into it.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return 1;
  return ::access(path.c_str(), W_OK) == 0 ? 0 : 1;
}

HRESULT VORSetFileReadOnly(const VORUnicodeString& path, bool readOnly) {
  ++gFileSystemQueries;
  std::error_code ec;
  const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(path.str(), readOnly ? write : fs::perms::owner_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add, ec);
  return ec ? E_FAIL : S_OK;
}

HRESULT VORSetFileTime(const VORUnicodeString& path, std::time_t modified) {
  ++gFileSystemQueries;
  struct utimbuf times {
    modified, modified
  };
  return ::utime(path.c_str(), &times) == 0 ? S_OK : E_FAIL;
}

HRESULT VORFClose(std::FILE* file) {
  if (!file) return E_FAIL;
  return std::fclose(file) == 0 ? S_OK : E_FAIL;
}

HRESULT VORFSize(std::FILE* file, long long& size) {
  if (!file) return E_FAIL;
  struct stat info {};
  if (::fstat(::fileno(file), &info) != 0) return E_FAIL;
  size = static_cast<long long>(info.st_size);
  return S_OK;
}

HRESULT VORFGets(std::FILE* file, char* buffer, int size) {
  if (!file || !buffer || size < 2) return E_FAIL;
  return std::fgets(buffer, size, file) ? S_OK : E_FAIL;
}

VORUnicodeString VORGetTempDirectory() {
  const char* tmp = VORGetEnv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

unsigned long long VORGetFileSystemQueryCount() {
  return gFileSystemQueries;
}

void VORNoteFileSystemQuery() {
  ++gFileSystemQueries;
}

void VORSetRealPathObserver(VORRealPathObserver observer) {
  gRealPathObserver = observer;
}
