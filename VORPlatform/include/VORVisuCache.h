// The host's cache of visualisation files. When active, visualisation files
// made by the cache manager's conversion are kept in the cache folder, named
// after the document's file (docs/visualisation-files.md); a cached file
// counts while it is not older than the document's file.
#pragma once

#include "VORBaseUnknown.h"
#include "VORDocId.h"
#include "VORExport.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

// The cache setting. Its values are the stand-in's own settings, which tests
// and tools set; they are forgotten at platform unload.
class VOR_EXPORT VORCacheSetting : public VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORCacheSetting)
  // 0 and a new setting (one reference, for the caller); E_FAIL when the
  // setting is not available.
  static HRESULT CreateCacheSetting(VORCacheSetting*& setting);
  const char* IsA() const override { return "VORCacheSetting"; }
  // 0 inactive, 1 active, 2 active and read only (files are looked up but
  // not added).
  int GetActivationMode() const;
  const VORUnicodeString& GetCacheFolder() const;

  static void SetActivationMode(int mode);
  // The folder of cached files (made when a file is stored).
  static void SetCacheFolder(const VORUnicodeString& folder);
  static void SetAvailable(bool available);
  // Where the cached file of a document's file in a format lives; empty when
  // no folder is set.
  static VORUnicodeString CachePath(const VORUnicodeString& documentPath,
                                    const VORUnicodeString& format);
};

class VORICacheManager;

// Services of product representations: the cache lookup.
class VOR_EXPORT VORPrdRepServices {
public:
  // Looks up the cached file of type for the document an identifier designates:
  // 0 and its path when the cache is active and holds a current file, else
  // E_FAIL (path emptied).
  static HRESULT SeekInCache(VORIDocId* identifier, const VORUnicodeString& type,
                             VORUnicodeString& fileName, int mode = 0, void* reserved1 = nullptr,
                             void* reserved2 = nullptr);
};

// The same lookup by the document's path: 0, the cached file and its size.
VOR_EXPORT HRESULT OpenToReadInCache(const VORUnicodeString& documentPath,
                                     const VORUnicodeString& format, VORUnicodeString& fileName,
                                     long long& size, VORICacheManager* manager = nullptr);

// Offered by the "File" document environment: makes visualisation files.
class VORICacheManager : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORICacheManager)
  // Opens the document at sourcePath (it stays in the session), saves it as
  // format to targetPath and, when the cache is active, keeps a copy in the
  // cache. The save's result; E_INVALIDARG for a file of another type than
  // fileType.
  virtual HRESULT ConvertToFormat(const VORUnicodeString& format, const VORUnicodeString& fileType,
                                  const VORUnicodeString& sourcePath,
                                  const VORUnicodeString& targetPath) = 0;
};
using VORICacheManager_var = VORVar<VORICacheManager>;

// Copies a file (read whole, written atomically). mode is kept for the host's
// signature. 0, or E_FAIL when the source cannot be read or the target written.
VOR_EXPORT HRESULT VORFCopy(const VORUnicodeString& from, const VORUnicodeString& to, int mode = 0);
