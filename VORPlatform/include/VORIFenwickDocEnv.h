// The PDM side's document environment "Fenwick". Besides identifiers
// (VORIDocEnvironment) it keeps one descriptor ("VORPdiLUMFenwickDocDesc",
// VORIFenwickDocDesc) for each identifier whose file the vault knows
// (VORPdmVault.h), and a lightweight-mode flag per file name.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORDocId.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

// A document descriptor of the "Fenwick" environment.
class VOR_EXPORT VORIFenwickDocDesc : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIFenwickDocDesc)
  virtual HRESULT GetFullPath(VORUnicodeString& path) = 0;
  virtual HRESULT GetUUID(VORUnicodeString& uuid) = 0;
};
using VORIFenwickDocDesc_var = VORVar<VORIFenwickDocDesc>;

// The "Fenwick" document environment: descriptors of documents by identifier.
class VOR_EXPORT VORIFenwickDocEnv : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIFenwickDocEnv)
  // Makes the identifier of (path, type), as the environment's CreateDocId.
  virtual HRESULT GetDocIdFromPath(const VORUnicodeString& path, const VORUnicodeString& type,
                                   VORIDocId*& identifier) = 0;
  // 0 and the descriptor the environment keeps for an identifier whose file the
  // vault knows (one reference, for the caller); E_FAIL and null otherwise.
  // The same identifier always gives the same descriptor.
  virtual HRESULT GetDocDescriptor(VORIDocId* identifier, VORBaseUnknown*& descriptor) = 0;
  // Lightweight mode of a file name (0 by default).
  virtual HRESULT SetLWMode(const VORUnicodeString& fileName, int mode) = 0;
  virtual int GetLWMode(const VORUnicodeString& fileName) = 0;
};
using VORIFenwickDocEnv_var = VORVar<VORIFenwickDocEnv>;
