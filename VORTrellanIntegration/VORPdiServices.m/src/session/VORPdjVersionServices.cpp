/*
 * Reports the minimal version needed to read a file or a document, either as the internal version
 * string or with a release name such as R2024 put in. The document form handles unsaved and
 * modified documents itself, then hands the stored path to the path form. The external variants
 * wrap the internal ones and translate the result through the release table.
 */
#include "VORPdjGetMinimalVersionToRead.h"

#include "VORDocument.h"
#include "VOREDBItemIntAdapter.h"
#include "VORPdiIsDirty.h"
#include "VORSystemServices.h"
#include "VORVersionManagement.h"

#include <cstring>

namespace {

// Our releases: key major.minor of the internal version, short and long name.
const VORPdjReleaseRow kReleases[] = {
    {"5.14", "R2014", "Release 2014"}, {"5.15", "R2015", "Release 2015"},
    {"5.16", "R2016", "Release 2016"}, {"5.17", "R2017", "Release 2017"},
    {"5.18", "R2018", "Release 2018"}, {"5.19", "R2019", "Release 2019"},
    {"5.20", "R2020", "Release 2020"}, {"5.21", "R2021", "Release 2021"},
    {"5.22", "R2022", "Release 2022"}, {"5.23", "R2023", "Release 2023"},
    {"5.24", "R2024", "Release 2024"}, {"6.10", "R2025", "Release 2025 (V6)"},
    {nullptr, nullptr, nullptr},
};

} // namespace

const VORPdjReleaseRow* VORPdjGetReleaseTable() {
  // Callers walk the rows until a null key, so the all-null row must stay last.
  return kReleases;
}

// Changes both arguments: internal comes back without "BRASK", while external starts as the
// untouched text and has only its version part replaced. If no row matches, external remains that
// full text and the result is still S_OK.
HRESULT VORPdjGetExternalVersionFromInternalVersion(VORUnicodeString& internal,
                                                    VORUnicodeString& external) {
  external = internal;
  internal.ReplaceAll("BRASK", "");
  VORUnicodeString key = internal.SubString(1, 4);
  // The table keys use a dot, so a four-character piece "5R24" becomes "5.24" and selects the row
  // with R2024.
  key.ReplaceAll("R", ".");
  for (const VORPdjReleaseRow* row = kReleases; row->key; ++row)
    if (std::strcmp(row->key, key.c_str()) == 0) {
      if (!internal.IsEmpty()) external.ReplaceAll(internal.str(), row->shortName);
      break;
    }
  return S_OK;
}

HRESULT VORPdjGetMinimalInternalVersionToRead(const VORUnicodeString& path,
                                              VORUnicodeString& version) {
  VORUnicodeString type = VORGetFileExtension(path);
  if (type.IsEmpty()) return E_FAIL;
  HRESULT own = VOROmbPrivatePersistServices::IsPrivateFormat(type);
  // version is written only for a private format; otherwise the caller gets the format check's
  // result and version keeps its old value.
  if (own == S_OK) version = GetMinimalVersionToRead(path);
  return own;
}

HRESULT VORPdjGetMinimalInternalVersionToRead(const VORDocument* document,
                                              VORUnicodeString& version) {
  if (!document) return E_FAIL;
  // An unsaved document has no stored file to inspect, so the running version is the answer.
  if (!document->IsSaved()) {
    version = VersionManagement::GetCurrentVersion();
    return S_OK;
  }
  auto* mutableDocument = const_cast<VORDocument*>(document);
  // The two analysis document types skip the modification test and are judged by their stored file
  // alone.
  if (!document->IsAKindOf("VORAnalysisResults") &&
      !document->IsAKindOf("VORAnalysisComputations")) {
    int dirty = 0;
    VOROmbDocDirtyStatus status = VOROmbDocNotModified;
    VORPdiIsDirty(mutableDocument, dirty, status);
    // A modified document will be written by the running application.
    if (status != VOROmbDocNotModified || VORPdiIsMappingDirty(mutableDocument) != 0) {
      version = VersionManagement::GetCurrentVersion();
      return S_OK;
    }
  }
  VORUnicodeString path;
  // The storage name stands in when no physical path can be obtained.
  if (FAILED(VORPdjGetPhysicalPath(document, path))) path = document->StorageName();
  return VORPdjGetMinimalInternalVersionToRead(path, version);
}

namespace {

template <class Source> HRESULT ExternalVersion(const Source& source, VORUnicodeString& version) {
  VORUnicodeString internal;
  HRESULT result = VORPdjGetMinimalInternalVersionToRead(source, internal);
  // Runs even when the lookup failed, so version is overwritten in that case too; the lookup's
  // result is what the caller receives.
  VORPdjGetExternalVersionFromInternalVersion(internal, version);
  return result;
}

} // namespace

HRESULT VORPdjGetMinimalVersionToRead(const VORUnicodeString& path, VORUnicodeString& version) {
  return ExternalVersion(path, version);
}

HRESULT VORPdjGetMinimalVersionToRead(const VORDocument* document, VORUnicodeString& version) {
  return ExternalVersion(document, version);
}
