// The file layer: the one reader and the one writer of the platform's files.
#include "VORLoadHooks.h"
#include "VORSystemServices.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

constexpr long long kDefaultMaxFileSize = 256LL << 20;
// Atomic writes hand the content to the system in pieces of at most this size;
// the fault hook counts these pieces.
constexpr std::size_t kWriteChunk = 64 * 1024;
// At most this many flushes of a write group wait on the disk at once.
constexpr std::size_t kFlushThreads = 32;

struct FaultState {
  VORFileFaults faults;
  int writes = 0; // writes counted since the faults were set
};

FaultState& Faults() {
  static FaultState state;
  return state;
}

void UnloadFileLayer() {
  Faults() = FaultState();
}
VORPlatformHook hook(6, "file layer", nullptr, &UnloadFileLayer);

std::string Problem(int error) {
  switch (error) {
  case ENOENT:
    return "file not found";
  case EACCES:
  case EPERM:
    return "permission denied";
  case EISDIR:
    return "is a folder";
  case ENOSPC:
    return "no space left on the device";
  case EFBIG:
    return "the file is too large for the system's limit";
  case ELOOP:
    return "is a symbolic link loop";
  default:
    return std::strerror(error);
  }
}

HRESULT Failed(const VORUnicodeString& path, const std::string& problem, std::string* error) {
  if (error)
    *error = (path.IsEmpty() ? std::string("(no file name)") : path.str()) + ": " + problem;
  return E_FAIL;
}

// Why a file of this status cannot be read as a document, or empty.
std::string RefusedKind(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "is a folder";
  if (!S_ISREG(info.st_mode)) return "is not a regular file";
  return "";
}

std::string TooLarge(long long limit) {
  return "is larger than the limit of " + std::to_string(limit) + " bytes (VOR_MAX_FILE_SIZE)";
}

// Opens a file for reading without blocking, and checks what the open
// descriptor designates: a path checked before opening could change in between.
int OpenForReading(const VORUnicodeString& path, struct stat& info, std::string* error) {
  if (path.IsEmpty()) {
    Failed(path, "file not found", error);
    return -1;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    Failed(path, Problem(errno), error);
    return -1;
  }
  std::string refused;
  if (::fstat(fd, &info) != 0)
    refused = Problem(errno);
  else
    refused = RefusedKind(info);
  if (refused.empty() && info.st_size > VORMaxFileSize()) refused = TooLarge(VORMaxFileSize());
  if (!refused.empty()) {
    ::close(fd);
    Failed(path, refused, error);
    return -1;
  }
  return fd;
}

HRESULT ReadFile(const VORUnicodeString& path, std::string& content, std::string* error) {
  VORNoteFileSystemQuery();
  struct stat info {};
  int fd = OpenForReading(path, info, error);
  if (fd < 0) return E_FAIL;
  const long long limit = VORMaxFileSize();
  std::string text;
  text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int saved = errno;
      ::close(fd);
      return Failed(path, "cannot be read: " + Problem(saved), error);
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (static_cast<long long>(text.size()) + n > limit) {
      ::close(fd);
      return Failed(path, TooLarge(limit), error);
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  content = std::move(text);
  return S_OK;
}

// One write of an atomic write, through the fault hook: 0 or an errno value.
int WriteSome(int fd, const char* data, std::size_t size, std::size_t& written) {
  FaultState& state = Faults();
  ++state.writes;
  if (state.faults.diskFull) return ENOSPC;
  if (state.faults.failWrite > 0 && state.writes == state.faults.failWrite) return EIO;
  for (;;) {
    ssize_t n = ::write(fd, data, size < kWriteChunk ? size : kWriteChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    written = static_cast<std::size_t>(n);
    return 0;
  }
}

// A name of fixed length in the target's folder: a target name of any legal
// length (up to the system's 255 bytes) still has a temporary beside it.
std::string TemporaryName(const std::string& directory) {
  static std::atomic<unsigned> counter{0};
  static std::mt19937_64 random(
      std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()) << 32 ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::uint64_t bits = random() ^ counter++;
  std::string suffix;
  for (int i = 0; i < 12; ++i, bits /= 36)
    suffix += digits[bits % 36];
  return directory + "/.vor-tmp-" + suffix;
}

// A write of an open group waiting to be put in place.
struct PendingWrite {
  VORUnicodeString path;
  std::string temporary;
  std::string directory;
  std::vector<std::function<void()>> undo;
  bool superseded = false; // written again later in the group
};

struct GroupState {
  bool open = false;
  std::vector<PendingWrite> writes;
};

GroupState& Group() {
  static thread_local GroupState state;
  return state;
}

PendingWrite* LastPending(const VORUnicodeString& path) {
  GroupState& group = Group();
  if (!group.open) return nullptr;
  for (auto it = group.writes.rbegin(); it != group.writes.rend(); ++it)
    if (!it->superseded && it->path == path) return &*it;
  return nullptr;
}

void Abandon(PendingWrite& write) {
  ::unlink(write.temporary.c_str());
  for (auto& undo : write.undo)
    if (undo) undo();
}

void FlushFolder(const std::string& directory) {
  // Some file systems cannot flush a folder; the file is in place all the same.
  int folderFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
}

// Makes a closed file durable: 0 or an errno value.
int FlushClosed(const std::string& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  int failure = ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  return failure;
}

HRESULT WriteFileAtomic(const VORUnicodeString& path, const std::string& content,
                        std::string* error) {
  VORNoteFileSystemQuery();
  if (path.IsEmpty()) return Failed(path, "no file name", error);
  VORUnicodeString folder, name;
  VORSplitPath(path, folder, name);
  if (name.IsEmpty()) return Failed(path, "names no file", error);
  std::string directory = folder.IsEmpty() ? std::string(".") : folder.str();

  // The file replaced keeps its mode and, where the system lets us, its owner.
  struct stat original {};
  bool replacing = ::stat(path.c_str(), &original) == 0;
  if (replacing) {
    std::string refused = RefusedKind(original);
    if (!refused.empty()) return Failed(path, refused, error);
  } else if (errno != ENOENT) {
    return Failed(path, Problem(errno), error);
  }

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryName(directory);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENOENT)
      return Failed(path, "cannot be written: the folder " + directory + " does not exist", error);
    if (fd < 0 && errno != EEXIST)
      return Failed(path, "cannot be written: " + Problem(errno), error);
  }
  if (fd < 0) return Failed(path, "cannot be written: no free temporary name", error);

  auto abandon = [&](const std::string& problem) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return Failed(path, problem, error);
  };

  if (replacing) {
    if (::fchown(fd, original.st_uid, original.st_gid) != 0 && errno != EPERM)
      return abandon("cannot be written: " + Problem(errno));
    if (::fchmod(fd, original.st_mode & 07777) != 0)
      return abandon("cannot be written: " + Problem(errno));
  }

  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    std::size_t written = 0;
    if (int failure = WriteSome(fd, data, left, written))
      return abandon("cannot be written: " + Problem(failure));
    data += written;
    left -= written;
  }

  GroupState& group = Group();
  if (group.open) {
    // The group makes it durable and puts it in place at its commit.
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return abandon("cannot be written: " + Problem(errno));
    if (PendingWrite* earlier = LastPending(path)) {
      ::unlink(earlier->temporary.c_str());
      earlier->superseded = true;
    }
    group.writes.push_back({path, temporary, directory, {}, false});
    return S_OK;
  }

  if (Faults().faults.failFlush) return abandon("cannot be written: " + Problem(EIO));
  if (::fsync(fd) != 0) return abandon("cannot be written: " + Problem(errno));
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon("cannot be written: " + Problem(errno));
  if (Faults().faults.failRename) return abandon("cannot be written: " + Problem(EIO));
  if (::rename(temporary.c_str(), path.c_str()) != 0)
    return abandon("cannot be written: " + Problem(errno));

  // The rename lasts once the folder's entry is on disk too.
  FlushFolder(directory);
  return S_OK;
}

} // namespace

long long VORMaxFileSize() {
  const char* text = VORGetEnv("VOR_MAX_FILE_SIZE");
  if (!text || !*text) return kDefaultMaxFileSize;
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || value <= 0) return kDefaultMaxFileSize;
  int shift = 0;
  switch (*end) {
  case '\0':
    break;
  case 'K':
  case 'k':
    shift = 10;
    break;
  case 'M':
  case 'm':
    shift = 20;
    break;
  case 'G':
  case 'g':
    shift = 30;
    break;
  default:
    return kDefaultMaxFileSize;
  }
  if (*end && end[1]) return kDefaultMaxFileSize;
  if (value > (INT64_MAX >> shift)) return INT64_MAX;
  return value << shift;
}

HRESULT VORReadFile(const VORUnicodeString& path, std::string& content) {
  return ReadFile(path, content, nullptr);
}

HRESULT VORReadFile(const VORUnicodeString& path, std::string& content, std::string& error) {
  return ReadFile(path, content, &error);
}

HRESULT VORWriteFileAtomic(const VORUnicodeString& path, const std::string& content) {
  return WriteFileAtomic(path, content, nullptr);
}

HRESULT VORWriteFileAtomic(const VORUnicodeString& path, const std::string& content,
                           std::string& error) {
  return WriteFileAtomic(path, content, &error);
}

std::string VORFileProblem(const VORUnicodeString& path, const std::string& error) {
  std::string prefix = (path.IsEmpty() ? std::string("(no file name)") : path.str()) + ": ";
  if (error.compare(0, prefix.size(), prefix) == 0) return error.substr(prefix.size());
  return error;
}

void VORSetFileFaults(const VORFileFaults& faults) {
  Faults().faults = faults;
  Faults().writes = 0;
}

// ---- Write groups ------------------------------------------------------------------

VORWriteGroup::VORWriteGroup() : _owner(!Group().open) {
  Group().open = true;
}

VORWriteGroup::~VORWriteGroup() {
  if (!_owner) return;
  GroupState& group = Group();
  std::vector<PendingWrite> writes = std::move(group.writes);
  group = GroupState();
  for (PendingWrite& write : writes)
    if (!write.superseded) Abandon(write);
}

bool VORWriteGroup::IsOpen() {
  return Group().open;
}

VORUnicodeString VORWriteGroup::Pending(const VORUnicodeString& path) {
  PendingWrite* write = LastPending(path);
  return write ? VORUnicodeString(write->temporary) : VORUnicodeString();
}

void VORWriteGroup::OnFailure(const VORUnicodeString& path, std::function<void()> undo) {
  if (PendingWrite* write = LastPending(path)) write->undo.push_back(std::move(undo));
}

std::vector<VORWriteGroup::Failure> VORWriteGroup::Commit() {
  std::vector<Failure> failures;
  if (!_owner) return failures;
  GroupState& group = Group();
  std::vector<PendingWrite> writes;
  for (PendingWrite& write : group.writes)
    if (!write.superseded) writes.push_back(std::move(write));
  group.writes.clear();
  VORNoteFileSystemQuery();

  // Every temporary file made durable, the waits overlapped: the disk then
  // takes them in one go instead of one after the other.
  const VORFileFaults faults = Faults().faults;
  std::vector<int> flushed(writes.size(), 0);
  {
    std::atomic<std::size_t> next{0};
    auto flush = [&]() {
      for (std::size_t i = next++; i < writes.size(); i = next++) {
        const int number = static_cast<int>(i) + 1;
        if (faults.failFlush || faults.failFlushOf == number)
          flushed[i] = EIO;
        else
          flushed[i] = FlushClosed(writes[i].temporary);
      }
    };
    const std::size_t threads = std::min<std::size_t>(writes.size(), kFlushThreads);
    std::vector<std::thread> pool;
    try {
      for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(flush);
    } catch (const std::system_error&) {
      // Fewer threads: the flushes overlap less, and still all happen.
    }
    flush();
    for (std::thread& thread : pool)
      thread.join();
  }

  // Then each put in place, in the order of the writes, and each folder
  // flushed once.
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    PendingWrite& write = writes[i];
    int failure = flushed[i];
    if (failure == 0 && (faults.failRename || faults.failRenameOf == static_cast<int>(i) + 1))
      failure = EIO;
    if (failure == 0 && ::rename(write.temporary.c_str(), write.path.c_str()) != 0) failure = errno;
    if (failure != 0) {
      std::string error;
      Failed(write.path, "cannot be written: " + Problem(failure), &error);
      failures.push_back({write.path, error});
      Abandon(write);
      continue;
    }
    if (std::find(folders.begin(), folders.end(), write.directory) == folders.end())
      folders.push_back(write.directory);
  }
  for (const std::string& folder : folders)
    FlushFolder(folder);
  return failures;
}

HRESULT VORFOpen(const VORUnicodeString& path, const char* mode, std::FILE*& file) {
  VORNoteFileSystemQuery();
  file = nullptr;
  if (path.IsEmpty() || !mode) return E_FAIL;
  if (mode[0] != 'r' || std::strchr(mode, '+')) {
    file = std::fopen(path.c_str(), mode);
    return file ? S_OK : E_FAIL;
  }
  struct stat info {};
  int fd = OpenForReading(path, info, nullptr);
  if (fd < 0) return E_FAIL;
  // Reads block again: a regular file never waits anyway.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file = ::fdopen(fd, mode);
  if (!file) ::close(fd);
  return file ? S_OK : E_FAIL;
}
