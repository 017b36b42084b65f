/*
 * Keeps the engine that the rest of the library works through, as an extension of the session
 * object. SetCurrentEngine creates an engine the first time its name is asked for and reuses the
 * stored handle afterwards. The handles are static, so all manager objects share them until
 * ResetEngines lets them go at unload. VORPdiGetCurrentEngine is the way in for callers, going
 * from session to manager to engine, and gives an empty handle until an engine has been set.
 */
#include "VORPdiEngineManager.h"

#include "VORDictionary.h"
#include "VORPdiServicesLoad.h"
#include "VORSession.h"

#include <cstring>

namespace {

constexpr const char* kLUMEngine = "LUMEngine";
constexpr const char* kNYXEngine = "NYXEngine";

VORBaseUnknown* CreateManager(VORBaseUnknown* session) {
  return new VORPdiEngineManager(session);
}

void Register() {
  VORDictionary::Register("VORPdiEngineManager", 2, "VORSession", VORIPdiEngineManager::IID(),
                          &CreateManager);
}
VORPdiServicesHook registerHook(10, "VORPdiEngineManager", &Register, nullptr);

// The engines go before the dictionary forgets the library's extensions.
VORPdiServicesHook enginesHook(60, "engine handles", nullptr, &VORPdiEngineManager::ResetEngines);

} // namespace

VORIAPdiEngine_var VORPdiEngineManager::_currentEngine;
VORIAPdiEngine_var VORPdiEngineManager::_lumEngine;
VORIAPdiEngine_var VORPdiEngineManager::_nyxEngine;

VORPdiEngineManager::VORPdiEngineManager(VORBaseUnknown* session) : VORExtension(session) {}

VORPdiEngineManager::~VORPdiEngineManager() {
  // Clears the choice for every manager, as the handle is static; the two named handles stay, so
  // choosing an engine again reuses its object.
  _currentEngine = nullptr;
}

void VORPdiEngineManager::ResetEngines() {
  // Moved out first: releasing an engine may call back into the manager.
  VORIAPdiEngine_var current = std::move(_currentEngine);
  VORIAPdiEngine_var lum = std::move(_lumEngine);
  VORIAPdiEngine_var nyx = std::move(_nyxEngine);
}

HRESULT VORPdiEngineManager::SetCurrentEngine(const VORUnicodeString& name) {
  if (_currentEngine && name == _currentEngine->GetImpl()->IsA()) return S_OK;
  if (_lumEngine && name == kLUMEngine) {
    _currentEngine = _lumEngine;
    return S_OK;
  }
  if (_nyxEngine && name == kNYXEngine) {
    _currentEngine = _nyxEngine;
    return S_OK;
  }

  // Cleared before the creation, so an unknown name or a failed creation leaves no current engine
  // and returns E_FAIL, rather than keeping the previous choice. The named handles are untouched.
  _currentEngine = nullptr;
  // The creation reference goes at the end of the scope: the engine lives on
  // through the stored handle only.
  VORBaseUnknown_var engine(new VORObject(name.c_str()));
  if (name == kLUMEngine) {
    _lumEngine = VORIAPdiEngine_var(engine.get());
    _currentEngine = _lumEngine;
  } else if (name == kNYXEngine) {
    _nyxEngine = VORIAPdiEngine_var(engine.get());
    _currentEngine = _nyxEngine;
  }
  return _currentEngine ? S_OK : E_FAIL;
}

VORIAPdiEngine_var VORPdiEngineManager::GetCurrentEngine() {
  return _currentEngine;
}

VORIPdiEngineInt_var VORPdiGetCurrentEngine() {
  VORSession* session = VORSession::GetPtrSession();
  if (!session) return {};
  VORIPdiEngineManager_var manager(session);
  if (!manager) return {};
  VORIAPdiEngine_var engine = manager->GetCurrentEngine();
  if (!engine) return {};
  // This conversion can also come out empty, when the engine does not offer VORIPdiEngineInt, so
  // callers test the result.
  return VORIPdiEngineInt_var(engine.get());
}
