#include "VORVersionManagement.h"

#include "document/VORDocumentModel.h"
#include "files/VORJsonText.h"
#include "VORSystemServices.h"

#include <cctype>
#include <nlohmann/json.hpp>

namespace {

// The host's own document formats: the JSON document files.
bool IsPrivateExtension(const VORUnicodeString& extension) {
  if (extension.IsEmpty()) return false;
  const VORDocKind* kind = VORFindDocKind("file." + extension.str());
  return kind && kind->json;
}

} // namespace

VORUnicodeString VersionManagement::GetCurrentVersion() {
  return "BRASKV5R24";
}

VORUnicodeString VersionManagement::GetFirstVersion() {
  return "BRASKV5R14";
}

bool VersionManagement::IsInternalVersion(const VORUnicodeString& version) {
  const std::string& s = version.str();
  if (!s.starts_with("BRASKV")) return false;
  std::size_t r = s.find('R', 6);
  if (r == std::string::npos || r == 6 || r + 1 >= s.size() || s.size() > 32) return false;
  for (std::size_t i = 6; i < s.size(); ++i)
    if (i != r && !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

HRESULT VORGetMinimalVersionToRead(const VORUnicodeString& path, VORUnicodeString& version) {
  if (!IsPrivateExtension(VORGetFileExtension(path))) return E_FAIL;
  std::string text;
  if (FAILED(VORReadFile(path, text))) return E_FAIL;
  nlohmann::json root;
  std::string problem;
  if (!VORParseJsonText(text, root, problem) || !root.is_object()) return E_FAIL;
  auto found = root.find("minimalVersion");
  if (found == root.end()) {
    version = VersionManagement::GetFirstVersion();
    return S_OK;
  }
  if (!found->is_string() || !VersionManagement::IsInternalVersion(found->get<std::string>()))
    return E_FAIL;
  version = found->get<std::string>();
  return S_OK;
}

VORUnicodeString GetMinimalVersionToRead(const VORUnicodeString& path) {
  VORUnicodeString version;
  VORGetMinimalVersionToRead(path, version);
  return version;
}

HRESULT VOROmbPrivatePersistServices::IsPrivateFormat(const VORUnicodeString& type) {
  return IsPrivateExtension(type) ? S_OK : E_FAIL;
}
