// Document environments: the host knows documents by identifiers that an
// environment makes and understands. "File" identifies a document by its real
// path; "Fenwick" (the PDM side's environment, VORIFenwickDocEnv.h) by
// "TRELLAN://_TRLFILE_" + real path + "%VERS_1".
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORDocId.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

// A document environment: makes and resolves the document identifiers of its kind.
class VOR_EXPORT VORIDocEnvironment : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDocEnvironment)
  virtual const VORUnicodeString& GetName() = 0;
  // Makes the identifier of the document stored at path, of the given type:
  // 0 and a new identifier (one reference, for the caller); E_INVALIDARG for an
  // empty path or type; E_FAIL when the path has no real path.
  virtual HRESULT CreateDocId(const VORUnicodeString& path, const VORUnicodeString& type,
                              VORIDocId*& identifier) = 0;
  // The path of the file an identifier of this environment designates.
  virtual HRESULT GetStorageName(VORIDocId* identifier, VORUnicodeString& path) = 0;
  // The name shown to the user for an identifier.
  virtual HRESULT GetDisplayName(VORIDocId* identifier, VORUnicodeString& name) = 0;
};
using VORIDocEnvironment_var = VORVar<VORIDocEnvironment>;

// The document environments of the session ("File", "Fenwick"), by name.
class VOR_EXPORT VORDocEnvManager {
public:
  // 0 and the environment of that name with one reference for the caller, or
  // E_FAIL and null for an unknown name.
  static HRESULT GetEnvironment(const VORUnicodeString& name, VORIDocEnvironment*& environment);
  static VORIDocEnvironment_var GetEnvironment(const VORUnicodeString& name);
};
