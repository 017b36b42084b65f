// The host's reporter: errors and warnings collected while the host works,
// each against the object or document it concerns, shown later in one report.
// The session has one reporter (its VORIReporter, asked for by a query on the
// session object); VORReporterServices::CreateNewReporter makes private ones
// that operations fill and read or drop.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <vector>

// An internal error: an identifier, a message key in a message catalog, a
// type and the message's parameters.
class VOR_EXPORT VORError : public VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORError)

  // Error types.
  static constexpr int Error = 1;
  static constexpr int Critical = 2;
  static constexpr int Warning = 3;
  static constexpr int Information = 4;

  VORError(int identifier, const VORString& key, const VORString& catalog);
  ~VORError() override;

  const char* IsA() const override { return "VORError"; }

  int GetIdentifier() const { return _identifier; }
  const VORString& GetMessageKey() const { return _key; }
  const VORString& GetMessageCatalog() const { return _catalog; }

  void SetErrorType(int type) { _type = type; }
  int GetInformationOnErrorType() const { return _type; }

  // Sets the message parameter of a 1-based number (later numbers stay
  // unset when skipped). E_INVALIDARG for a number below 1.
  HRESULT SetNLSParameter(int number, const VORUnicodeString& value);
  const std::vector<VORUnicodeString>& GetNLSParameters() const { return _parameters; }

  // The message of the key in the catalog with the parameters; when the
  // catalog has no such message, the key followed by the parameters.
  VORUnicodeString GetNLSMessage() const;

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORError)

private:
  int _identifier;
  VORString _key;
  VORString _catalog;
  int _type = Error;
  std::vector<VORUnicodeString> _parameters;
};

using VORError_var = VORVar<VORError>;

// One entry of a reporter: an error and what it concerns.
class VOR_EXPORT VORIReporterInfo : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIReporterInfo)
  // The error (no reference added).
  virtual VORError* GetError() = 0;
  // The object or document concerned (no reference added), or null.
  virtual VORBaseUnknown* GetObject() = 0;
};

using VORIReporterInfo_var = VORVar<VORIReporterInfo>;

// The session's reporter: errors collected per document for the report window.
class VOR_EXPORT VORIReporter : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIReporter)
  // Adds an error against an object or document (either may be null for the
  // object). E_INVALIDARG for a null error.
  virtual HRESULT Report(VORBaseUnknown* object, VORError* error) = 0;
  // The entries, oldest first (VORIReporterInfo objects).
  virtual HRESULT GetInfoList(VORListValVORBaseUnknown_var& infos) = 0;
  // The number of entries.
  virtual int GetMessageCount() = 0;
  // Drops every entry.
  virtual HRESULT Reset() = 0;
};

using VORIReporter_var = VORVar<VORIReporter>;

// Access to the session reporter and private reporters.
class VOR_EXPORT VORReporterServices {
public:
  // A new empty reporter; the caller owns one reference. E_FAIL (out null)
  // when reporters cannot be made (see SetCreationFailure).
  static HRESULT CreateNewReporter(VORIReporter*& reporter);
  // Reports an error against an object or document in the session's reporter.
  // E_INVALIDARG for a null error; E_FAIL when there is no session.
  static HRESULT CreateAndReportSaveLoadError(VORBaseUnknown* objectOrDocument, VORError* error);
  // The session's reporter (a reference for the caller), or null without session.
  static VORIReporter_var GetSessionReporter();

  // Makes CreateNewReporter fail (hosts that run out of resources do); tests.
  static void SetCreationFailure(bool fail);
};
