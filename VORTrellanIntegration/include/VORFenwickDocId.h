// The document identifier of the integration's "Fenwick" document
// environment. Its identifier string wraps the document's real path between
// fixed marks and carries a version:
//   TRELLAN://_TRLFILE_<real path>%VERS_1
#pragma once

#include "VORExport.h"

#include "VORDocId.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

// What the integration adds to a host document identifier.
class VOR_EXPORT VORIFenwickDocId : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIFenwickDocId)
  // The path held in the identifier.
  virtual HRESULT GetPath(VORUnicodeString& path) = 0;
  // The version held in the identifier ("1" for every identifier made here).
  virtual HRESULT GetVersion(VORUnicodeString& version) = 0;
};

inline constexpr VORIID IID_VORIFenwickDocId("VORIFenwickDocId");

using VORIFenwickDocId_var = VORVar<VORIFenwickDocId>;

// A document identifier of the "Fenwick" environment: the path given and the
// identifier computed from it.
class VOR_EXPORT VORFenwickDocId : public VORDocId, public VORIFenwickDocId {
public:
  // given: a path, or an identifier already (it holds "%VERS_"). The base keeps
  // given as its identifier; this object also keeps the identifier computed
  // from it (given itself when none can be computed).
  VORFenwickDocId(VORIDocEnvironment* environment, const VORUnicodeString& given,
                  const VORUnicodeString& type);
  ~VORFenwickDocId() override;

  // The host's standard factory: no environment, no identifier, no type.
  static VORBaseUnknown* CreateItself(VORBaseUnknown* = nullptr);

  const char* IsA() const override { return "VORFenwickDocId"; }

  // path -> identifier. 0; the real-path service's failure (the identifier is
  // built from the path as given then); E_FAIL for an empty path. A string
  // that holds "%VERS_" is an identifier already and is copied.
  static HRESULT ComputeIdentifier(const VORUnicodeString& path, VORUnicodeString& identifier);
  // identifier -> path. A string without "TRELLAN://" is a path and is copied.
  // 0, or E_FAIL (path untouched) for an empty or malformed identifier.
  static HRESULT RetrievePathFromId(const VORUnicodeString& identifier, VORUnicodeString& path);

  HRESULT GetPath(VORUnicodeString& path) override;
  HRESULT GetVersion(VORUnicodeString& version) override;
  // Sets the base's identifier, then the path from it. The computed
  // identifier and the version stay as they were.
  HRESULT SetIdentifier(const VORUnicodeString& identifier) override;

  // The identifier computed at construction.
  const VORUnicodeString& GetFenwickIdentifier() const { return _identifier; }

  // The marks; built at library load, empty while it is not loaded.
  static VORUnicodeString _headerMark;
  static VORUnicodeString _separatorMark;
  static VORUnicodeString _pathMark;
  static VORUnicodeString _versionMark;
  static VORUnicodeString _versionValueMark;
  static VORUnicodeString _BeginMark;
  static VORUnicodeString _EndMark;

  // Library load and unload.
  static void BuildMarks();
  static void ClearMarks();

protected:
  VOR_QUERY_OWN(VORDocId, VORIFenwickDocId)

private:
  VORUnicodeString _path;
  VORUnicodeString _version;
  VORUnicodeString _identifier;
};
