#include "VORDocument.h"
#include "VORPdiClassBehaviors.h"
#include "VORPdiIsDocValidForTrellan.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiServicesLoad.h"
#include "VORSystemServices.h"

#include <optional>

namespace {

// Paths are compared with the host's separator; either separator is accepted
// on the way in.
VORUnicodeString WithHostSeparators(const VORUnicodeString& path) {
  VORUnicodeString text = path;
  text.ReplaceAll("\\", "/");
  return text;
}

// The folders of a concatenated path value, in order (":" between folders,
// as in the host's other path variables). Fails for an empty value.
HRESULT DecomposeConcatenatedPath(const VORUnicodeString& value,
                                  VORListValVORUnicodeString& folders) {
  const std::string& text = value.str();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    VORUnicodeString folder = VORUnicodeString(text.substr(start, end - start)).StripSpaces();
    if (!folder.IsEmpty()) folders.Append(folder);
    start = end + 1;
  }
  return folders.Size() ? S_OK : E_FAIL;
}

// What the environment says, read once per load of the library: the texts
// that mark a file of the installation ("<last folder of VORInstallPath>/docs/",
// ...), and the ignored folders of "LUM_SAVE_IGNORE_FOLDER", lower-cased and
// ending with a separator (none when the variable is not defined).
struct ValiditySwitches {
  bool read = false;
  VORListValVORUnicodeString installTexts;
  std::optional<VORListValVORUnicodeString> ignoredFolders;
};

ValiditySwitches& Storage() {
  static ValiditySwitches switches;
  return switches;
}

const ValiditySwitches& Switches() {
  ValiditySwitches& switches = Storage();
  if (!switches.read) {
    switches.read = true;
    VORUnicodeString installPath, directory, component;
    if (SUCCEEDED(VORGetEnv("VORInstallPath", installPath))) {
      // A trailing separator does not hide the last folder.
      VORUnicodeString trimmed = WithHostSeparators(installPath);
      while (trimmed.GetLength() > 1 && trimmed.EndsWith("/"))
        trimmed = trimmed.SubString(0, trimmed.GetLength() - 1);
      VORSplitPath(trimmed, directory, component);
    }
    if (!component.IsEmpty())
      for (const char* folder : {"docs", "reffiles", "resources", "sample", "startup"})
        switches.installTexts.Append(component + "/" + folder + "/");

    VORUnicodeString ignored;
    if (SUCCEEDED(VORGetEnv("LUM_SAVE_IGNORE_FOLDER", ignored))) {
      VORListValVORUnicodeString folders, prefixes;
      if (SUCCEEDED(DecomposeConcatenatedPath(ignored, folders))) {
        for (const VORUnicodeString& entry : folders) {
          // The added separator keeps "/a/bc" out of the folder "/a/b".
          VORUnicodeString folder = WithHostSeparators(entry).ToLower();
          if (!folder.EndsWith("/")) folder += "/";
          prefixes.Append(folder);
        }
      }
      switches.ignoredFolders = prefixes;
    }
  }
  return switches;
}

void ForgetSwitches() {
  Storage() = ValiditySwitches();
}
VORPdiServicesHook hook(60, "document validity switches", &ForgetSwitches, &ForgetSwitches);

// The local folder of the visualisation cache, empty when the host has none.
VORUnicodeString CacheLocalPath() {
  VORUnicodeString path;
  if (FAILED(VORGetEnv("VOR_CACHE_LOCAL_PATH", path))) path.Clear();
  return path;
}

} // namespace

namespace {

// What the type alone says: E_FAIL for a type that is never managed.
HRESULT ValidType(const VORUnicodeString& type) {
  if (type == "starter") return E_FAIL;
  if (VORIsCatalogType(type) == 0) return E_FAIL;
  if (type == "VORSpecClip") return E_FAIL;
  if (type.IsEmpty()) return E_FAIL;
  return S_OK;
}

// Whether a check of the path may refuse a document of that type: without
// installation texts, ignored folders or a visualisation cache, the path is
// not looked at, and a caller need not find it.
bool PathIsLookedAt(const VORUnicodeString& type) {
  const ValiditySwitches& switches = Switches();
  if (switches.installTexts.Size()) return true;
  if (switches.ignoredFolders && switches.ignoredFolders->Size()) return true;
  return type == "cgr" && !CacheLocalPath().IsEmpty();
}

// What the path says of a document of a valid type.
HRESULT ValidPath(const VORUnicodeString& path, const VORUnicodeString& type) {
  VORUnicodeString hostPath = WithHostSeparators(path);
  if (type == "cgr") {
    VORUnicodeString cache = WithHostSeparators(CacheLocalPath());
    if (!cache.IsEmpty() && hostPath.Search(cache) >= 0) return E_FAIL;
  }

  // Files below the application's own installation folders.
  const ValiditySwitches& switches = Switches();
  for (const VORUnicodeString& text : switches.installTexts)
    if (hostPath.Search(text) > 0) return E_FAIL;

  if (!switches.ignoredFolders) return S_OK;
  if (!switches.ignoredFolders->Size()) return S_OK;
  VORUnicodeString realPath;
  if (FAILED(VORGetRealPath(path, realPath, 0)) || realPath.IsEmpty()) realPath = path;
  realPath = WithHostSeparators(realPath).ToLower();
  for (const VORUnicodeString& folder : *switches.ignoredFolders)
    if (realPath.StartsWith(folder)) return E_FAIL;
  return S_OK;
}

// The judgement of a document of that type whose path path() gives: the
// path costs a look at the disk for an item, and is found only when a check
// reads it.
template <class Path> HRESULT Judge(const VORUnicodeString& type, Path&& path) {
  VORPdiPerfoInstance timer("Misc", "VORPdiIsDocValidForTrellan");
  if (FAILED(ValidType(type))) return E_FAIL;
  if (!PathIsLookedAt(type)) return S_OK;
  return ValidPath(path(), type);
}

} // namespace

HRESULT VORPdiIsDocValidForTrellan(const VORUnicodeString& path, const VORUnicodeString& type) {
  return Judge(type, [&]() -> const VORUnicodeString& { return path; });
}

HRESULT VORPdiIsDocValidForTrellan(const VORUnicodeString& path) {
  VORUnicodeString type;
  VORPdiGetTrellanTypeFromBRASKType(VORGetFileExtension(path), type);
  return VORPdiIsDocValidForTrellan(path, type);
}

HRESULT VORPdiIsDocValidForTrellan(const VORIDBItemInt_var& item) {
  if (!item) return E_FAIL;
  return Judge(item->GetFileType(), [&] { return item->GetRealFullName(); });
}

HRESULT VORPdiIsDocValidForTrellan(VORDocument* document) {
  if (!document) return E_FAIL;
  VORIDBItemInt_var item(document);
  if (!item) return E_FAIL;
  return VORPdiIsDocValidForTrellan(item);
}
