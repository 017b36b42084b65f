#include "VOREPdiEngine.h"

#include "VORDictionary.h"
#include "VOREDBItemIntAdapter.h"
#include "VORPdiEngineInt.h"
#include "VORPdiEngineManager.h"
#include "VORPdiServicesLoad.h"
#include "VORSession.h"

namespace {

VORBaseUnknown* CreateEngineExtension(VORBaseUnknown* engine) {
  return new VOREPdiEngine(engine);
}

void Register() {
  for (const char* type : {"LUMEngine", "NYXEngine"}) {
    VORDictionary::Register("VOREPdiEngine", 2, type, VORIAPdiEngine::IID(),
                            &CreateEngineExtension);
    VORDictionary::Register("VOREPdiEngine", 2, type, VORIVBExtension::IID(),
                            &CreateEngineExtension);
  }
}
VORPdiServicesHook hook(10, "VOREPdiEngine", &Register, nullptr);

} // namespace

VOREPdiEngine::VOREPdiEngine(VORBaseUnknown* engine) : VORExtension(engine) {}

VOREPdiEngine::~VOREPdiEngine() = default;

HRESULT VOREPdiEngine::Reserved() {
  return E_NOTIMPL;
}

HRESULT VOREPdiEngine::get_UseUI(unsigned char& useUI) {
  VORIPdiEngineInt_var engine(Object());
  if (!engine) return E_FAIL;
  useUI = engine->UseUI() != 0 ? 1 : 0;
  return S_OK;
}

HRESULT VOREPdiEngine::put_UseUI(unsigned char useUI) {
  VORIPdiEngineInt_var engine(Object());
  if (!engine) return E_FAIL;
  engine->SetUI(useUI ? 1 : 0);
  return S_OK;
}

HRESULT VOREPdiEngine::Initialize(const VORUnicodeString& first, const VORUnicodeString& second) {
  VORIPdiEngineInt_var engine(Object());
  if (!engine) return E_FAIL;
  // The engine being started becomes the session's current one.
  if (VORIPdiEngineManager_var manager = VORIPdiEngineManager_var(VORPdiGetSession()))
    manager->SetCurrentEngine(Object()->IsA());
  return engine->Initialize(first, second);
}

HRESULT VOREPdiEngine::Terminate() {
  VORIPdiEngineInt_var engine(Object());
  return engine ? engine->Terminate() : E_FAIL;
}

HRESULT VOREPdiEngine::get_IsInitialized(unsigned char& initialized) {
  VORIPdiEngineInt_var engine(Object());
  if (!engine) return E_FAIL;
  initialized = engine->IsInitialized() != 0 ? 1 : 0;
  return S_OK;
}

HRESULT VOREPdiEngine::RefreshInfo() {
  VORIPdiEngineInt_var engine(Object());
  return engine ? engine->RefreshInfo() : E_FAIL;
}

HRESULT VOREPdiEngine::GetAutomationObject(VORIAPdiEngine*& engine) {
  engine = nullptr;
  void* out = nullptr;
  HRESULT hr = Object()->QueryInterface(VORIAPdiEngine::IID(), &out);
  if (FAILED(hr)) return E_NOTIMPL;
  engine = static_cast<VORIAPdiEngine*>(out);
  return hr;
}
