// The automation face of a PDM engine, as scripts see it. The engine objects
// ("LUMEngine", "NYXEngine") answer it through the library's VOREPdiEngine
// extension, which forwards to the same object's VORIPdiEngineInt.
//
// The operations that take or give automation items come with the automation
// item wrappers; the ones below need none.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VOR_EXPORT VORIAPdiEngine : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIAPdiEngine)

  // Reserved slot of the automation interface: always E_NOTIMPL.
  virtual HRESULT Reserved() = 0;
  // out = 1 when the engine's UseUI is non-zero, else 0; 0, or E_FAIL when the
  // object has no engine behind it (out untouched).
  virtual HRESULT get_UseUI(unsigned char& useUI) = 0;
  // SetUI with 1 or 0; always 0 (the engine's result is not passed on).
  virtual HRESULT put_UseUI(unsigned char useUI) = 0;
  // Makes this engine the session's current one, then initialises it with
  // the two strings; the engine's result.
  virtual HRESULT Initialize(const VORUnicodeString& first, const VORUnicodeString& second) = 0;
  virtual HRESULT Terminate() = 0;
  // out = 1 when the engine reports itself initialised, else 0.
  virtual HRESULT get_IsInitialized(unsigned char& initialized) = 0;
  virtual HRESULT RefreshInfo() = 0;
};

using VORIAPdiEngine_var = VORVar<VORIAPdiEngine>;

// The scripting extension of an engine: hands out the engine's automation
// interface. E_NOTIMPL when the engine's object has none.
class VOR_EXPORT VORIVBExtension : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIVBExtension)
  virtual HRESULT GetAutomationObject(VORIAPdiEngine*& engine) = 0;
};

using VORIVBExtension_var = VORVar<VORIVBExtension>;
