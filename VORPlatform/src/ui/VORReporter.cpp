/*
 * Collects errors together with the objects they concern. Private reporters are created on demand,
 * while the session's reporter is an extension registered at load and reached through the session
 * object; both use the same list handling. An error carries a catalog, a key and numbered
 * parameters, and its text is built when it is asked for.
 */
#include "VORReporter.h"

#include "VORDictionary.h"
#include "VORLoadHooks.h"
#include "VORMsgCatalog.h"
#include "VORSession.h"

namespace {

// While true, CreateNewReporter fails. Unload resets it, so the setting does not carry over into a
// later load.
bool g_creationFails = false;

class ReporterInfo : public VORIReporterInfo {
public:
  ReporterInfo(VORBaseUnknown* object, VORError* error) : _object(object), _error(error) {}
  const char* IsA() const override { return "VORReporterInfo"; }
  VORError* GetError() override { return _error.get(); }
  VORBaseUnknown* GetObject() override { return _object.get(); }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIReporterInfo)

private:
  VORBaseUnknown_var _object;
  VORError_var _error;
};

// The entries and answers of a reporter, shared by the private reporters and
// the session's.
class ReporterBase : public VORIReporter {
public:
  // The error is required, but the object may be null here. Each report adds a new entry, so
  // reporting the same error twice gives two.
  HRESULT Report(VORBaseUnknown* object, VORError* error) override {
    if (!error) return E_INVALIDARG;
    _infos.Append(VORBaseUnknown_var(new ReporterInfo(object, error)));
    return S_OK;
  }
  HRESULT GetInfoList(VORListValVORBaseUnknown_var& infos) override {
    infos = _infos;
    return S_OK;
  }
  int GetMessageCount() override { return _infos.Size(); }
  HRESULT Reset() override {
    VORListValVORBaseUnknown_var dropped;
    // Empties the member before the entries are released at the end of the scope, so code that
    // runs during their release already sees an empty reporter.
    std::swap(dropped, _infos);
    return S_OK;
  }

private:
  VORListValVORBaseUnknown_var _infos;
};

class Reporter : public ReporterBase {
public:
  const char* IsA() const override { return "VORReporter"; }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIReporter)
};

// The session's reporter, an extension of the session object.
class SessionReporter : public VORExtension, public ReporterBase {
public:
  explicit SessionReporter(VORBaseUnknown* session) : VORExtension(session) {}
  const char* IsA() const override { return "VORSessionReporter"; }
  using VORExtension::Release;
  // Entries keep their documents alive; a session that closes lets them go.
  void DropCachedReferences() override { Reset(); }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIReporter)
};

VORBaseUnknown* CreateSessionReporter(VORBaseUnknown* session) {
  return new SessionReporter(session);
}

void Load() {
  VORDictionary::Register("VORSessionReporter", 2, "VORSession", VORIReporter::IID(),
                          &CreateSessionReporter, nullptr, "VORReporter");
}
void Unload() {
  g_creationFails = false;
}
VORPlatformHook hook(70, "reporter", &Load, &Unload);

} // namespace

// ---- VORError ------------------------------------------------------------------

VORError::VORError(int identifier, const VORString& key, const VORString& catalog)
    : _identifier(identifier), _key(key), _catalog(catalog) {}

VORError::~VORError() = default;

// Parameters count from 1, matching "/p1" in the catalog text, and may be set in any order.
// Setting number 3 first grows the list to three, with default values for 1 and 2.
HRESULT VORError::SetNLSParameter(int number, const VORUnicodeString& value) {
  if (number < 1) return E_INVALIDARG;
  if (static_cast<int>(_parameters.size()) < number) _parameters.resize(number);
  _parameters[number - 1] = value;
  return S_OK;
}

VORUnicodeString VORError::GetNLSMessage() const {
  // The fallback keeps the details readable without a catalog: key "NoFile" with parameters "a"
  // and "b" gives "NoFile a b".
  VORUnicodeString fallback = _key.ToUnicode();
  for (const VORUnicodeString& parameter : _parameters)
    fallback += " " + parameter;
  if (_catalog.IsEmpty() || _key.IsEmpty()) return fallback;
  return VORMsgCatalog::BuildMessage(_catalog, _key, _parameters.data(),
                                     static_cast<int>(_parameters.size()), fallback);
}

// ---- VORReporterServices ------------------------------------------------------------

HRESULT VORReporterServices::CreateNewReporter(VORIReporter*& reporter) {
  reporter = nullptr;
  if (g_creationFails) return E_FAIL;
  reporter = new Reporter;
  // The caller receives this reference and has to release it. On failure the pointer is null.
  reporter->AddRef();
  return S_OK;
}

// Adds to the session's reporter, not to a private one; without a session, or without a reporter
// on it, the error is not recorded and E_FAIL tells the caller.
HRESULT VORReporterServices::CreateAndReportSaveLoadError(VORBaseUnknown* objectOrDocument,
                                                          VORError* error) {
  if (!error) return E_INVALIDARG;
  VORIReporter_var reporter = GetSessionReporter();
  if (!reporter) return E_FAIL;
  return reporter->Report(objectOrDocument, error);
}

VORIReporter_var VORReporterServices::GetSessionReporter() {
  VORSession* session = VORSession::GetPtrSession();
  if (!session) return {};
  // Asks the session object for the interface, which the extension registered in Load provides.
  // The result can be empty, so callers must test it.
  return VORIReporter_var(session);
}

void VORReporterServices::SetCreationFailure(bool fail) {
  g_creationFails = fail;
}
