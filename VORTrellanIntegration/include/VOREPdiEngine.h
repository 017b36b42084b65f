// The automation face of the engine objects: an extension of "LUMEngine" and
// "NYXEngine" that converts automation arguments and forwards each call to the
// same object's VORIPdiEngineInt.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORIAPdiEngine.h"

class VOR_EXPORT VOREPdiEngine : public VORExtension,
                                 public VORIAPdiEngine,
                                 public VORIVBExtension {
public:
  explicit VOREPdiEngine(VORBaseUnknown* engine);
  ~VOREPdiEngine() override;

  const char* IsA() const override { return "VOREPdiEngine"; }

  HRESULT Reserved() override;
  HRESULT get_UseUI(unsigned char& useUI) override;
  HRESULT put_UseUI(unsigned char useUI) override;
  HRESULT Initialize(const VORUnicodeString& first, const VORUnicodeString& second) override;
  HRESULT Terminate() override;
  HRESULT get_IsInitialized(unsigned char& initialized) override;
  HRESULT RefreshInfo() override;

  HRESULT GetAutomationObject(VORIAPdiEngine*& engine) override;

protected:
  VOR_QUERY_OWN(VORExtension, VORIAPdiEngine, VORIVBExtension)
};
