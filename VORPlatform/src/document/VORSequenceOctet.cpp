/*
 * Packs a document's type and path into one octet sequence and takes them apart again. The layout
 * is the marker with its zero byte, the type, a zero byte, then the path up to the end. The last
 * two functions copy plain text to and from octets, without a marker.
 */
#include "VORSequenceOctet.h"

#include <algorithm>
#include <cstring>

namespace {
const char kMarker[] = "VORB1";
constexpr std::size_t kMarkerSize = sizeof(kMarker); // with its zero byte
} // namespace

// Type "A" and path "/b" give 6 + 1 + 1 + 2 = 10 octets.
_SEQUENCE_octet VORMakeName_B(const VORUnicodeString& path, const VORUnicodeString& type) {
  _SEQUENCE_octet name(kMarker, kMarker + kMarkerSize);
  name.insert(name.end(), type.str().begin(), type.str().end());
  name.push_back(0);
  name.insert(name.end(), path.str().begin(), path.str().end());
  return name;
}

HRESULT VORDecodeName_B(const _SEQUENCE_octet& name, VORUnicodeString& path,
                        VORUnicodeString& type) {
  // The size is tested first, so the comparison stays inside the sequence.
  if (name.size() < kMarkerSize || std::memcmp(name.data(), kMarker, kMarkerSize) != 0)
    return E_INVALIDARG;
  auto typeBegin = name.begin() + kMarkerSize;
  auto typeEnd = std::find(typeBegin, name.end(), 0);
  if (typeEnd == name.end()) return E_INVALIDARG;
  auto pathBegin = typeEnd + 1;
  // A path holds no zero byte.
  if (std::find(pathBegin, name.end(), 0) != name.end()) return E_INVALIDARG;
  // Assigned only after every check, so a refused name leaves both results as they were.
  type = std::string(typeBegin, typeEnd);
  path = std::string(pathBegin, name.end());
  return S_OK;
}

HRESULT GetFileFromName_B(const _SEQUENCE_octet& name, VORUnicodeString& file) {
  VORUnicodeString path, type;
  HRESULT hr = VORDecodeName_B(name, path, type);
  if (FAILED(hr)) return hr;
  if (path.IsEmpty()) return E_INVALIDARG;
  file = path;
  return S_OK;
}

_SEQUENCE_octet VOROctetsFromString(const VORUnicodeString& text) {
  return _SEQUENCE_octet(text.str().begin(), text.str().end());
}

VORUnicodeString VOROctetsToString(const _SEQUENCE_octet& octets) {
  return std::string(octets.begin(), octets.end());
}
