// System services of the host: environment values, paths and files.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "VORExport.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <cstdio>
#include <ctime>
#include <string>

// ---- Environment ------------------------------------------------------------
// The value of an environment variable. Values set with VORSetEnv take
// precedence over the process environment until the platform is unloaded.
// 0 and the value, or E_FAIL (value left alone) when the variable is unset.
VOR_EXPORT HRESULT VORGetEnv(const char* name, VORUnicodeString& value);
// Convenience: the value or nullptr. The pointer lives until the next change of
// that variable.
VOR_EXPORT const char* VORGetEnv(const char* name);
// Overrides (value non-null) or hides (value null) a variable for this process.
VOR_EXPORT void VORSetEnv(const char* name, const char* value);
// Removes an override made with VORSetEnv (the process value shows again).
VOR_EXPORT void VORResetEnv(const char* name);

// The environment value that names the host's environment ("OEM Environment"
// in the host's settings): read from the variable VOR_OEM_ENVIRONMENT, empty
// when unset.
VOR_EXPORT VORUnicodeString VORGetOEMEnvironment();

// ---- Paths ------------------------------------------------------------------
// The host's path separator ("/" here). Splitting accepts "/" and "\".
VOR_EXPORT char VORPathSeparator();
// The absolute, normalised path of a file or folder (it need not exist; links
// are resolved as far as the path exists). mode is kept for the host's
// signature and ignored. 0 and the path; E_FAIL (out left alone) for an empty
// path.
VOR_EXPORT HRESULT VORGetRealPath(const VORUnicodeString& path, VORUnicodeString& realPath,
                                  int mode = 0);
// The real path of a path that exists: S_OK and what VORGetRealPath gives;
// S_FALSE (out left alone) when the path does not resolve to an existing
// file or folder, or is empty.
VOR_EXPORT HRESULT VORGetExistingRealPath(const VORUnicodeString& path, VORUnicodeString& realPath);
// The real path of the entry name inside a folder whose real path is
// realFolder, with one system call: S_OK and realFolder/name when the entry
// exists and is not a symbolic link, which is then what VORGetRealPath gives
// for folder/name. S_FALSE (out left alone) when the entry is missing or is a
// link, or name is not a plain entry name ("", ".", "..", a separator in it):
// the caller resolves the whole path then.
VOR_EXPORT HRESULT VORGetRealPathInFolder(const VORUnicodeString& realFolder,
                                          const VORUnicodeString& name, VORUnicodeString& realPath);
// What a folder's own status says of its entries: an entry added, removed,
// renamed or replaced moves its modification time, a change of its rights its
// change time; another folder at the same path has another identity.
struct VORFolderStamp {
  unsigned long long device = 0, inode = 0;
  long long modifiedNs = 0, changedNs = 0;
  // The modification time was at least two seconds old when the stamp was
  // taken: a later change of an entry cannot leave it as it is, however coarse
  // the file system's clock.
  bool settled = false;
  bool operator==(const VORFolderStamp& other) const {
    return device == other.device && inode == other.inode && modifiedNs == other.modifiedNs &&
           changedNs == other.changedNs;
  }
};
// The stamp of the folder whose real path is realFolder, with one system call:
// S_OK; S_FALSE (stamp left alone) when it is not an existing folder.
VOR_EXPORT HRESULT VORGetFolderStamp(const VORUnicodeString& realFolder, VORFolderStamp& stamp);
// The plain entries of the folder whose real path is realFolder, read at once
// (a few system calls for the whole folder): S_OK and, in plain, the name of
// every entry that the folder says is not a symbolic link; in others, every
// other entry (links, and entries whose kind the folder does not tell).
// realFolder/name for a name in plain is then what VORGetExistingRealPath gives
// for it, as long as the folder's stamp stays the same. S_FALSE (lists
// emptied) when the folder cannot be read or holds more than maxEntries.
VOR_EXPORT HRESULT VORReadFolderEntries(const VORUnicodeString& realFolder,
                                        std::vector<std::string>& plain,
                                        std::vector<std::string>& others, std::size_t maxEntries);
// Splits a path at its last separator ("/" or "\"): directory without the
// trailing separator, and the file name. A path without separator has an empty
// directory.
VOR_EXPORT void VORSplitPath(const VORUnicodeString& path, VORUnicodeString& directory,
                             VORUnicodeString& fileName);
// True when a path holds a control character (below 0x20, or DEL): document
// files cannot name such a file, so nothing may be saved under such a name.
VOR_EXPORT bool VORHoldsControlCharacter(const std::string& path);
// The file name of a path: what VORSplitPath gives after the last separator.
VOR_EXPORT VORUnicodeString VORGetFileName(const VORUnicodeString& path);
// The text after the last "." of the file name (not of a folder), or empty.
VOR_EXPORT VORUnicodeString VORGetFileExtension(const VORUnicodeString& path);
// directory + separator + name (no doubled separator).
VOR_EXPORT HRESULT VORMakePath(const VORUnicodeString& directory, const VORUnicodeString& name,
                               VORUnicodeString& path);
// The folders of an official path variable, in search order. "VORReffilesPath"
// comes from the environment variable of that name (folders separated by ":"),
// and defaults to VORDefaultReffilesFolder().
// The reference files installed with the library: share/VORPdiServices/reffiles
// of the tree the platform library is in (the build folder has the same layout).
VOR_EXPORT VORUnicodeString VORDefaultReffilesFolder();
VOR_EXPORT HRESULT VORGetOfficialVariable(const char* variable,
                                          VORListValVORUnicodeString& folders);
// Searches relativePath in the folders of an official path variable; 0 and the
// first existing full path, or E_FAIL.
VOR_EXPORT HRESULT VORGetFilePathFromOfficialVariable(const char* variable,
                                                      const VORUnicodeString& relativePath,
                                                      VORUnicodeString& fullPath);

// ---- Files ------------------------------------------------------------------
struct VOR_EXPORT VORFileStatus {
  long long size = 0;
  std::time_t modified = 0;
  std::time_t accessed = 0;
  std::time_t created = 0; // status change time on POSIX
  // The modification time in nanoseconds since 1970 (a greater value is a
  // later modification).
  long long modifiedNs = 0;
  bool isDirectory = false;
  bool isRegular = false; // a plain file (not a folder, FIFO or device)
};

// How many questions were asked of the file system through these functions
// (real paths, status, reads, writes), since the process started. Whoever
// keeps answers that depend on files can tell whether a computation looked
// at the disk.
VOR_EXPORT unsigned long long VORGetFileSystemQueryCount();
// Counts one question asked elsewhere in the platform.
VOR_EXPORT void VORNoteFileSystemQuery();
// While set, every answer of VORGetRealPath for a path that is not empty goes
// to the observer (the path asked, the result, the real path) instead of the
// count of questions: whoever keeps answers that rest on real paths can ask
// them again later. Null stops it.
using VORRealPathObserver = void (*)(const VORUnicodeString& path, HRESULT result,
                                     const VORUnicodeString& realPath);
VOR_EXPORT void VORSetRealPathObserver(VORRealPathObserver observer);

// 0 and the status, or E_FAIL when the file does not exist.
VOR_EXPORT HRESULT VORFileStat(const VORUnicodeString& path, VORFileStatus* status = nullptr);
VOR_EXPORT bool VORFileExists(const VORUnicodeString& path);
// 1 when the file is read-only for this process or carries no write
// permission at all (even for the superuser), 0 when writable, E_FAIL when it
// does not exist.
VOR_EXPORT HRESULT VORIsFileReadOnly(const VORUnicodeString& path);
// Sets or clears the write permission bits of a file.
VOR_EXPORT HRESULT VORSetFileReadOnly(const VORUnicodeString& path, bool readOnly);
// Sets the modification time of a file.
VOR_EXPORT HRESULT VORSetFileTime(const VORUnicodeString& path, std::time_t modified);
// Sets the modification time of a file in nanoseconds since 1970.
VOR_EXPORT HRESULT VORSetFileTimeNs(const VORUnicodeString& path, long long modifiedNs);

// C-style file access used by the readers. Opening for reading accepts
// regular files only, never blocks (FIFOs are refused) and refuses files over
// the size limit of VORMaxFileSize.
VOR_EXPORT HRESULT VORFOpen(const VORUnicodeString& path, const char* mode, std::FILE*& file);
VOR_EXPORT HRESULT VORFClose(std::FILE* file);
// Size in bytes of an open file.
VOR_EXPORT HRESULT VORFSize(std::FILE* file, long long& size);
// Reads one line (with its line feed when it has one) of at most size-1 bytes.
// E_FAIL at end of file or on error.
VOR_EXPORT HRESULT VORFGets(std::FILE* file, char* buffer, int size);

// ---- The file layer -----------------------------------------------------------
// Every file the platform reads goes through VORReadFile and every file it
// writes through VORWriteFileAtomic.

// The largest file VORReadFile reads, in bytes: the environment variable
// VOR_MAX_FILE_SIZE (a decimal number of bytes, with an optional K, M or G
// suffix for KiB, MiB, GiB), 256 MiB when unset or not a positive number.
VOR_EXPORT long long VORMaxFileSize();

// The whole content of a regular file. Folders, FIFOs, devices and sockets are
// refused without blocking, and so are files over VORMaxFileSize. 0 and the
// content; E_FAIL (content left alone) otherwise, with error (when given) as
// "<path>: <problem>", for example "/a/b: is a folder".
VOR_EXPORT HRESULT VORReadFile(const VORUnicodeString& path, std::string& content);
VOR_EXPORT HRESULT VORReadFile(const VORUnicodeString& path, std::string& content,
                               std::string& error);

// The problem of an error text of the file layer without the path in front
// ("is a folder" of "/a/b: is a folder"), for messages of the form
// "<path>: (file): <problem>".
VOR_EXPORT std::string VORFileProblem(const VORUnicodeString& path, const std::string& error);

// Writes a file atomically: the content goes to a new temporary file created
// exclusively in the target's folder, with the mode (and, where allowed, the
// owner) of the file it replaces, is flushed to disk and renamed over the
// target; the folder is flushed last. On any failure the target is left byte
// for byte as it was and no temporary file remains. A target that exists but
// is not a regular file is refused. 0, or E_FAIL with error (when given) as
// "<path>: <problem>".
VOR_EXPORT HRESULT VORWriteFileAtomic(const VORUnicodeString& path, const std::string& content);
VOR_EXPORT HRESULT VORWriteFileAtomic(const VORUnicodeString& path, const std::string& content,
                                      std::string& error);

// Atomic writes made durable together. While a group is open (on the thread
// that opened it), VORWriteFileAtomic writes each temporary file and answers
// at once, without waiting for the disk and without replacing the target.
// Commit then makes every temporary file durable, the waits overlapped, puts
// each in place in the order of the writes, and flushes each folder once. A
// file written twice in a group is put in place once, with its last content.
// Each target holds its old content or its new one whatever happens; a write
// that fails at commit leaves its target as it was, no temporary file remains,
// and the undo actions given for it (OnFailure) are run. A group closed
// without Commit abandons its writes the same way. Groups do not nest: a group
// opened inside another joins it, and its Commit does nothing.
class VOR_EXPORT VORWriteGroup {
public:
  VORWriteGroup();
  ~VORWriteGroup();
  VORWriteGroup(const VORWriteGroup&) = delete;
  VORWriteGroup& operator=(const VORWriteGroup&) = delete;

  // A write of the group that was not put in place, and why.
  struct Failure {
    VORUnicodeString path;
    std::string error; // "<path>: <problem>", as VORWriteFileAtomic gives it
  };
  // Puts every write in place; the failures, in the order of the writes.
  std::vector<Failure> Commit();

  // True while a group is open on this thread.
  static bool IsOpen();
  // Where the last write of path waits while its group is open (empty when
  // it waits nowhere): a file of the same size and time as the target will be.
  static VORUnicodeString Pending(const VORUnicodeString& path);
  // An action to run if the last write of path is not put in place.
  static void OnFailure(const VORUnicodeString& path, std::function<void()> undo);

private:
  bool _owner;
};

// Test hook of the file layer: makes atomic writes fail on purpose.
// clang-format off
struct VORFileFaults {
  int failWrite = 0;      // the Nth write of atomic writes counted from the call that set it fails (EIO); 0: none
  bool diskFull = false;  // every write of atomic writes fails with ENOSPC
  bool failFlush = false; // the flush (fsync) of the temporary file fails
  bool failRename = false;
  int failFlushOf = 0;    // in a write group: the flush of the Nth file written fails (EIO); 0: none
  int failRenameOf = 0;   // in a write group: putting the Nth file written in place fails (EIO); 0: none
};
// clang-format on
VOR_EXPORT void VORSetFileFaults(const VORFileFaults& faults); // the platform unload clears it

// The folder for temporary files (TMPDIR, else /tmp).
VOR_EXPORT VORUnicodeString VORGetTempDirectory();
