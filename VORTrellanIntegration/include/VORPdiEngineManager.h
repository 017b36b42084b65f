// The session's PDM engines. The engine manager, an extension of the host
// session, creates the engine objects ("LUMEngine", "NYXEngine") on demand,
// keeps one per name, and knows which of them is current. The handles are
// process-wide and reset when the library unloads.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORIAPdiEngine.h"
#include "VORPdiEngineInt.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

// The interface of the engine manager.
class VOR_EXPORT VORIPdiEngineManager : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIPdiEngineManager)
  // 0 when the named engine is current afterwards, else E_FAIL (and no engine
  // is current). Names are compared exactly.
  virtual HRESULT SetCurrentEngine(const VORUnicodeString& name) = 0;
  // The current engine, or a null handle.
  virtual VORIAPdiEngine_var GetCurrentEngine() = 0;
};

using VORIPdiEngineManager_var = VORVar<VORIPdiEngineManager>;

// The engine manager: the PDM engines of the session and the current one.
class VOR_EXPORT VORPdiEngineManager : public VORExtension, public VORIPdiEngineManager {
public:
  explicit VORPdiEngineManager(VORBaseUnknown* session);
  // No engine is current once the manager goes; the engines stay.
  ~VORPdiEngineManager() override;

  const char* IsA() const override { return "VORPdiEngineManager"; }

  HRESULT SetCurrentEngine(const VORUnicodeString& name) override;
  VORIAPdiEngine_var GetCurrentEngine() override;

  // Library unload: every handle back to null.
  static void ResetEngines();

  static VORIAPdiEngine_var _currentEngine;
  static VORIAPdiEngine_var _lumEngine;
  static VORIAPdiEngine_var _nyxEngine;

protected:
  VOR_QUERY_OWN(VORExtension, VORIPdiEngineManager)
};

// The current engine's VORIPdiEngineInt, asked afresh from the session's
// manager: null without session, manager, current engine, or when the engine
// does not offer the interface.
VOR_EXPORT VORIPdiEngineInt_var VORPdiGetCurrentEngine();
