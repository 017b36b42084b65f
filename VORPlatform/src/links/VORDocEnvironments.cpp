// The document environments "File" and "Fenwick", the Fenwick descriptors, what
// the vault answers for items, and the load and unload of the document world.
#include "VORDictionary.h"
#include "VORDocEnvManager.h"
#include "document/VORDocumentModel.h"
#include "VORDocumentNotification.h"
#include "VORDocumentServices.h"
#include "VORIDBItemInPDM.h"
#include "VORIFenwickDocEnv.h"
#include "VORLoadHooks.h"
#include "VORNotification.h"
#include "VORPdmVault.h"
#include "VORSession.h"
#include "VORSessionChanges.h"
#include "VORSystemServices.h"
#include "VORxPDMInternalDescriptor.h"

#include <unordered_map>

namespace {

const char kPlatformFramework[] = "VORPlatform";
const char kBeginMark[] = "TRELLAN://_TRLFILE_";
const char kEndMark[] = "%VERS_1";

// The path a Fenwick identifier wraps; a string without the header mark is a
// path already.
bool PathFromFenwickIdentifier(const VORUnicodeString& identifier, VORUnicodeString& path) {
  if (identifier.Search("TRELLAN://") < 0) {
    path = identifier;
    return !path.IsEmpty();
  }
  int begin = identifier.Search("FILE_");
  int end = identifier.Search("%VERS_");
  if (begin < 0 || end < 0 || end < begin + 5) return false;
  path = identifier.SubString(begin + 5, end - begin - 5);
  return !path.IsEmpty();
}

class VORFileDocEnv : public VORIDocEnvironment {
public:
  const char* IsA() const override { return "VORFileDocEnv"; }
  const VORUnicodeString& GetName() override { return _name; }
  HRESULT CreateDocId(const VORUnicodeString& path, const VORUnicodeString& type,
                      VORIDocId*& identifier) override {
    identifier = nullptr;
    if (path.IsEmpty() || type.IsEmpty()) return E_INVALIDARG;
    VORUnicodeString real;
    if (FAILED(VORGetRealPath(path, real)) || real.IsEmpty()) return E_FAIL;
    identifier = new VORDocId(this, real, type);
    identifier->AddRef();
    return S_OK;
  }
  HRESULT GetStorageName(VORIDocId* identifier, VORUnicodeString& path) override {
    if (!identifier) return E_INVALIDARG;
    VORUnicodeString text;
    if (FAILED(identifier->GetIdentifier(text)) || text.IsEmpty()) return E_FAIL;
    path = text;
    return S_OK;
  }
  HRESULT GetDisplayName(VORIDocId* identifier, VORUnicodeString& name) override {
    VORUnicodeString path;
    HRESULT hr = GetStorageName(identifier, path);
    if (FAILED(hr)) return hr;
    name = VORGetFileName(path);
    return S_OK;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIDocEnvironment)

private:
  VORUnicodeString _name = "File";
};

class VORFenwickDocDesc : public VORIFenwickDocDesc {
public:
  VORFenwickDocDesc(const VORUnicodeString& path, const VORUnicodeString& uuid)
      : _path(path), _uuid(uuid) {}
  const char* IsA() const override { return "VORPdiLUMFenwickDocDesc"; }
  HRESULT GetFullPath(VORUnicodeString& path) override {
    path = _path;
    return S_OK;
  }
  HRESULT GetUUID(VORUnicodeString& uuid) override {
    uuid = _uuid;
    return S_OK;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIFenwickDocDesc)

private:
  VORUnicodeString _path;
  VORUnicodeString _uuid;
};

class VORFenwickDocEnv : public VORIDocEnvironment, public VORIFenwickDocEnv {
public:
  ~VORFenwickDocEnv() override {
    for (auto& [path, descriptor] : _descriptors)
      descriptor->Release();
  }
  const char* IsA() const override { return "VORFenwickDocEnv"; }
  const VORUnicodeString& GetName() override { return _name; }

  HRESULT CreateDocId(const VORUnicodeString& path, const VORUnicodeString& type,
                      VORIDocId*& identifier) override {
    identifier = nullptr;
    if (path.IsEmpty() || type.IsEmpty()) return E_INVALIDARG;
    VORUnicodeString plain;
    if (!PathFromFenwickIdentifier(path, plain)) return E_INVALIDARG;
    VORUnicodeString real;
    if (FAILED(VORGetRealPath(plain, real)) || real.IsEmpty()) return E_FAIL;
    identifier = new VORDocId(static_cast<VORIDocEnvironment*>(this),
                              VORUnicodeString(kBeginMark) + real + kEndMark, type);
    identifier->AddRef();
    return S_OK;
  }
  HRESULT GetStorageName(VORIDocId* identifier, VORUnicodeString& path) override {
    if (!identifier) return E_INVALIDARG;
    VORUnicodeString text;
    if (FAILED(identifier->GetIdentifier(text))) return E_FAIL;
    return PathFromFenwickIdentifier(text, path) ? S_OK : E_FAIL;
  }
  HRESULT GetDisplayName(VORIDocId* identifier, VORUnicodeString& name) override {
    VORUnicodeString path;
    HRESULT hr = GetStorageName(identifier, path);
    if (FAILED(hr)) return hr;
    const VORPdmVaultEntry* entry = VORPdmVault::Find(path);
    name = entry && !entry->name.IsEmpty() ? entry->name : VORGetFileName(path);
    return S_OK;
  }

  HRESULT GetDocIdFromPath(const VORUnicodeString& path, const VORUnicodeString& type,
                           VORIDocId*& identifier) override {
    return CreateDocId(path, type, identifier);
  }
  HRESULT GetDocDescriptor(VORIDocId* identifier, VORBaseUnknown*& descriptor) override {
    descriptor = nullptr;
    VORUnicodeString path, real;
    if (FAILED(GetStorageName(identifier, path))) return E_FAIL;
    if (FAILED(VORGetRealPath(path, real)) || real.IsEmpty()) return E_FAIL;
    const VORPdmVaultEntry* entry = VORPdmVault::Find(real);
    if (!entry) return E_FAIL;
    VORFenwickDocDesc*& kept = _descriptors[real];
    if (!kept) {
      kept = new VORFenwickDocDesc(real, entry->uuid);
      kept->AddRef();
    }
    descriptor = static_cast<VORIFenwickDocDesc*>(kept);
    descriptor->AddRef();
    return S_OK;
  }
  HRESULT SetLWMode(const VORUnicodeString& fileName, int mode) override {
    if (fileName.IsEmpty()) return E_INVALIDARG;
    VORNoteSessionChange();
    if (mode == 0)
      _lwModes.erase(fileName);
    else
      _lwModes[fileName] = mode;
    return S_OK;
  }
  int GetLWMode(const VORUnicodeString& fileName) override {
    auto found = _lwModes.find(fileName);
    return found == _lwModes.end() ? 0 : found->second;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIDocEnvironment, VORIFenwickDocEnv)

private:
  VORUnicodeString _name = "Fenwick";
  std::unordered_map<VORUnicodeString, VORFenwickDocDesc*> _descriptors;
  std::unordered_map<VORUnicodeString, int> _lwModes;
};

VORFileDocEnv* gFileEnvironment = nullptr;
VORFenwickDocEnv* gFenwickEnvironment = nullptr;

// The path by which the vault knows a host object, or empty.
VORUnicodeString VaultPathOf(VORBaseUnknown* object) {
  VORUnicodeString path;
  if (auto* document = dynamic_cast<VORDocument*>(object)) return document->StorageName();
  if (auto* file = dynamic_cast<VORxPDMInternalDescriptor*>(object)) {
    file->GetFullPath(path);
    return path;
  }
  if (auto* descriptor = dynamic_cast<VORFenwickDocDesc*>(object)) descriptor->GetFullPath(path);
  return path;
}

// What the PDM knows of a document, a file descriptor or a Fenwick descriptor.
class VORPdmItemExtension : public VORExtension, public VORIDBItemInPDM {
public:
  explicit VORPdmItemExtension(VORBaseUnknown* object) : VORExtension(object) {}
  const char* IsA() const override { return "VORPdmItemExtension"; }
  HRESULT GetPDMState(int& state) override {
    const VORPdmVaultEntry* entry = VORPdmVault::Find(VaultPathOf(Object()));
    if (!entry) return E_FAIL;
    state = entry->state;
    return S_OK;
  }
  HRESULT GetPDMName(VORUnicodeString& name) override {
    const VORPdmVaultEntry* entry = VORPdmVault::Find(VaultPathOf(Object()));
    if (!entry) return E_FAIL;
    name = entry->name;
    return S_OK;
  }
  static VORBaseUnknown* Create(VORBaseUnknown* object) { return new VORPdmItemExtension(object); }
  static bool KnownToVault(VORBaseUnknown* object) {
    return VORPdmVault::Find(VaultPathOf(object)) != nullptr;
  }

protected:
  VOR_QUERY_OWN(VORExtension, VORIDBItemInPDM)
};

// The drafting services of a drawing document.
class VORDftServicesExtension : public VORExtension, public VORIDftDocumentServices {
public:
  explicit VORDftServicesExtension(VORBaseUnknown* object) : VORExtension(object) {}
  const char* IsA() const override { return "VORDftServicesExtension"; }
  HRESULT GetDrawing(VORIDrawing_var& drawing) override {
    auto* document = dynamic_cast<VORDocument*>(Object());
    VORDrwDrawing* root = document ? document->GetDrawing() : nullptr;
    if (!root) return E_FAIL;
    drawing = static_cast<VORIDrawing*>(root);
    return S_OK;
  }
  static VORBaseUnknown* Create(VORBaseUnknown* object) {
    return new VORDftServicesExtension(object);
  }

protected:
  VOR_QUERY_OWN(VORExtension, VORIDftDocumentServices)
};

void Load() {
  VORDeclareDocumentTypes();
  for (const char* type :
       {"ASMPRODUCT", "Sheet", "DrwDrawing", "DrwView", "MechanicalPart", "VORSpecRoot",
        "VORPrdCollection", "VORxPDMInternalDescriptor", "VORPdiLUMFenwickDocDesc", "VORSession",
        "VORFileDocEnv", "VORFenwickDocEnv", "VORPS2Utility"})
    VORLateTypes::Declare(type, nullptr);
  VORNotificationClasses::Register(VORDocumentNotification::MetaObject(), kPlatformFramework);
  VORNotificationClasses::Register(VORFirstModificationNotification::MetaObject(),
                                   kPlatformFramework);
  for (const char* type : {"VORDocument", "VORxPDMInternalDescriptor", "VORPdiLUMFenwickDocDesc"})
    VORDictionary::Register("VORPdmItemExtension", 2, type, VORIDBItemInPDM::IID(),
                            &VORPdmItemExtension::Create, &VORPdmItemExtension::KnownToVault,
                            kPlatformFramework);
  VORDictionary::Register("VORDftServicesExtension", 2, "VORDrawing",
                          VORIDftDocumentServices::IID(), &VORDftServicesExtension::Create, nullptr,
                          kPlatformFramework);
  gFileEnvironment = new VORFileDocEnv;
  gFileEnvironment->AddRef();
  gFenwickEnvironment = new VORFenwickDocEnv;
  static_cast<VORIDocEnvironment*>(gFenwickEnvironment)->AddRef();
  if (const char* vault = VORGetEnv("VOR_VAULT_FILE"); vault && *vault) {
    VORUnicodeString error;
    if (FAILED(VORPdmVault::LoadFile(vault, &error)))
      std::fprintf(stderr, "VOR_VAULT_FILE: %s\n", error.c_str());
  }
}

void Unload() {
  VORSession::Delete_Session();
  if (gFileEnvironment) std::exchange(gFileEnvironment, nullptr)->Release();
  if (gFenwickEnvironment)
    static_cast<VORIDocEnvironment*>(std::exchange(gFenwickEnvironment, nullptr))->Release();
  VORPdmVault::SetSource(nullptr);
  VORNotificationClasses::UnregisterFramework(kPlatformFramework);
}

VORPlatformHook hook(70, "documents", &Load, &Unload);

} // namespace

HRESULT VORDocEnvManager::GetEnvironment(const VORUnicodeString& name,
                                         VORIDocEnvironment*& environment) {
  environment = nullptr;
  if (name == "File" && gFileEnvironment)
    environment = gFileEnvironment;
  else if (name == "Fenwick" && gFenwickEnvironment)
    environment = gFenwickEnvironment;
  if (!environment) return E_FAIL;
  environment->AddRef();
  return S_OK;
}

VORIDocEnvironment_var VORDocEnvManager::GetEnvironment(const VORUnicodeString& name) {
  VORIDocEnvironment* environment = nullptr;
  if (FAILED(GetEnvironment(name, environment))) return {};
  return VORIDocEnvironment_var::Adopt(environment);
}
