#include "VORVisuCache.h"

#include "VORDictionary.h"
#include "VORDocEnvManager.h"
#include "VORDocumentServices.h"
#include "VORLoadHooks.h"
#include "VORSystemServices.h"
#include "VORxPDMInternalDescriptor.h"

#include <cstdio>
#include <filesystem>

namespace {

const char* const kFramework = "VORPlatform.VisuCache";

struct State {
  int mode = 0;
  VORUnicodeString folder;
  bool available = true;
};
State& Cache() {
  static State state;
  return state;
}

// A file name that tells the document and cannot collide for two paths: the
// file name, a hash of the real path, the format.
VORUnicodeString CacheName(const VORUnicodeString& realPath, const VORUnicodeString& format) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : realPath.str())
    hash = (hash ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return VORGetFileName(realPath) + "_" + hex + "." + format;
}

// The cached file when it is there and not older than the document's file.
HRESULT Lookup(const VORUnicodeString& documentPath, const VORUnicodeString& format,
               VORUnicodeString& fileName, long long* size) {
  fileName.Clear();
  if (Cache().mode == 0) return E_FAIL;
  VORUnicodeString cached = VORCacheSetting::CachePath(documentPath, format);
  VORFileStatus document, file;
  if (cached.IsEmpty() || FAILED(VORFileStat(documentPath, &document)) ||
      FAILED(VORFileStat(cached, &file)) || file.modified < document.modified)
    return E_FAIL;
  // The cache holds the files it wrote: regular files that can be read back.
  // Anything else found there (a folder, a FIFO, a link, a file too large to
  // read) is no cached file.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(cached.str(), ec)) ||
      file.size > VORMaxFileSize())
    return E_FAIL;
  fileName = cached;
  if (size) *size = file.size;
  return S_OK;
}

class FileCacheManager : public VORExtension, public VORICacheManager {
public:
  explicit FileCacheManager(VORBaseUnknown* object) : VORExtension(object) {}
  static VORBaseUnknown* Create(VORBaseUnknown* object) { return new FileCacheManager(object); }
  const char* IsA() const override { return "VORFileCacheManager"; }

  HRESULT ConvertToFormat(const VORUnicodeString& format, const VORUnicodeString& fileType,
                          const VORUnicodeString& sourcePath,
                          const VORUnicodeString& targetPath) override {
    VORxPDMInternalDescriptor* descriptor = nullptr;
    if (FAILED(VORxPDMInternalDescriptor::CreateFileDescriptor(sourcePath, descriptor)))
      return E_FAIL;
    VORVar<VORxPDMInternalDescriptor> held = VORVar<VORxPDMInternalDescriptor>::Adopt(descriptor);
    VORUnicodeString type;
    if (FAILED(held->GetFileType(type)) || type != fileType) return E_INVALIDARG;
    VORDocument* document = nullptr;
    HRESULT hr = VORDocumentServices::Open(sourcePath, document);
    if (FAILED(hr) || !document) return FAILED(hr) ? hr : E_FAIL;
    hr = VORDocumentServices::SaveAs(document, targetPath, format, 1);
    if (FAILED(hr)) return hr;
    if (Cache().mode == 1) {
      VORUnicodeString cached = VORCacheSetting::CachePath(document->StorageName(), format);
      std::error_code ec;
      VORUnicodeString folder, name;
      VORSplitPath(cached, folder, name);
      if (!cached.IsEmpty()) {
        std::filesystem::create_directories(folder.str(), ec);
        VORFCopy(targetPath, cached, 0); // a cache that cannot be filled is no failure
      }
    }
    return hr;
  }

protected:
  VOR_QUERY_OWN(VORExtension, VORICacheManager)
};

void Load() {
  VORDictionary::Register("VORFileCacheManager", 2, "VORFileDocEnv", VORICacheManager::IID(),
                          &FileCacheManager::Create, nullptr, kFramework);
}
void Unload() {
  Cache() = State();
  VORDictionary::UnregisterFramework(kFramework);
}
VORPlatformHook hook(75, "visualisation cache", &Load, &Unload);

} // namespace

HRESULT VORCacheSetting::CreateCacheSetting(VORCacheSetting*& setting) {
  setting = nullptr;
  if (!Cache().available) return E_FAIL;
  setting = new VORCacheSetting;
  setting->AddRef();
  return S_OK;
}
int VORCacheSetting::GetActivationMode() const {
  return Cache().mode;
}
const VORUnicodeString& VORCacheSetting::GetCacheFolder() const {
  return Cache().folder;
}
void VORCacheSetting::SetActivationMode(int mode) {
  Cache().mode = mode;
}
void VORCacheSetting::SetCacheFolder(const VORUnicodeString& folder) {
  VORUnicodeString real;
  Cache().folder = folder.IsEmpty() || FAILED(VORGetRealPath(folder, real)) ? folder : real;
}
void VORCacheSetting::SetAvailable(bool available) {
  Cache().available = available;
}
VORUnicodeString VORCacheSetting::CachePath(const VORUnicodeString& documentPath,
                                            const VORUnicodeString& format) {
  VORUnicodeString real, path;
  if (Cache().folder.IsEmpty() || documentPath.IsEmpty() ||
      FAILED(VORGetRealPath(documentPath, real)))
    return {};
  VORMakePath(Cache().folder, CacheName(real, format), path);
  return path;
}

HRESULT VORPrdRepServices::SeekInCache(VORIDocId* identifier, const VORUnicodeString& type,
                                       VORUnicodeString& fileName, int, void*, void*) {
  fileName.Clear();
  if (!identifier) return E_FAIL;
  VORUnicodeString path;
  VORIDocEnvironment* environment = identifier->GetDocEnvironment();
  HRESULT hr =
      environment ? environment->GetStorageName(identifier, path) : identifier->GetIdentifier(path);
  if (FAILED(hr) || path.IsEmpty()) return E_FAIL;
  return Lookup(path, type, fileName, nullptr);
}

HRESULT OpenToReadInCache(const VORUnicodeString& documentPath, const VORUnicodeString& format,
                          VORUnicodeString& fileName, long long& size, VORICacheManager*) {
  return Lookup(documentPath, format, fileName, &size);
}

HRESULT VORFCopy(const VORUnicodeString& from, const VORUnicodeString& to, int) {
  std::string bytes;
  if (FAILED(VORReadFile(from, bytes))) return E_FAIL;
  return VORWriteFileAtomic(to, bytes);
}
