#include "VOROmbWDocServices.h"

#include "VORDocument.h"
#include "VORSystemServices.h"

VORFileSnapshot VORFileSnapshot::Of(const VORUnicodeString& path, const std::string& content) {
  VORFileSnapshot snapshot;
  VORFileStatus status;
  if (FAILED(VORFileStat(path, &status))) return snapshot;
  snapshot.taken = true;
  snapshot.size = status.size;
  snapshot.modifiedNs = status.modifiedNs;
  snapshot.hash = Hash(content);
  return snapshot;
}

std::uint64_t VORFileSnapshot::Hash(const std::string& content) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : content) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

HRESULT VOROmbWDocServices::CheckSynchronizationWithPersistency(int& state) const {
  if (!_document || _document->IsNull()) return E_FAIL;
  const VORFileSnapshot& loaded = _document->GetFileSnapshot();
  const VORUnicodeString& path = _document->StorageName();
  if (path.IsEmpty() || !loaded.taken) return E_FAIL;
  VORFileStatus status;
  if (FAILED(VORFileStat(path, &status))) return E_ACCESSDENIED; // the host's "file missing"
  // A folder (or anything but a file) in its place cannot be compared.
  if (status.isDirectory) return E_FAIL;
  if (status.size != loaded.size || status.modifiedNs != loaded.modifiedNs) {
    state = Changed;
    return S_OK;
  }
  // Same size and time: only the content can tell a rewrite that kept both.
  std::string content;
  if (FAILED(VORReadFile(path, content))) return E_FAIL;
  state = VORFileSnapshot::Hash(content) == loaded.hash ? InStep : ContentChanged;
  return S_OK;
}
