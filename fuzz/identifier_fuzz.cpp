// Any bytes as a document identifier or path: reading never crashes or reads
// out of bounds, and a path wrapped into an identifier comes back unchanged.
#include "VORFenwickDocId.h"
#include "VORPdiServicesLoad.h"
#include "VORSystemServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (FAILED(VORPlatformLoad()) || FAILED(VORPdiServicesLoad())) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const VORUnicodeString text(std::string(reinterpret_cast<const char*>(data), size));

  VORUnicodeString path;
  VORFenwickDocId::RetrievePathFromId(text, path);

  VORVar<VORFenwickDocId> id(new VORFenwickDocId(nullptr, text, "VORPart"));
  VORUnicodeString out;
  id->GetPath(out);
  id->GetPath(out);
  id->GetVersion(out);
  id->SetIdentifier(text);
  id->GetPath(out);

  // Round trip: whatever the identifier wraps is what comes out.
  if (!text.IsEmpty() && text.Search("%VERS_") < 0) {
    VORUnicodeString identifier, back, real;
    HRESULT hr = VORFenwickDocId::ComputeIdentifier(text, identifier);
    if (FAILED(VORGetRealPath(text, real, 0)) || real.IsEmpty()) real = text;
    if (SUCCEEDED(hr) && real.Search("%VERS_") < 0) {
      if (FAILED(VORFenwickDocId::RetrievePathFromId(identifier, back)) || !(back == real))
        std::abort();
    }
  }
  return 0;
}
