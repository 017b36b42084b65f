/*
 * Reads user options from the settings controller and stamps files with the current time. Each
 * option method hands a pointer to one getter to ReadSetting, which fetches the controller, calls
 * the getter and releases the controller again. Nothing is cached, so each call sees the setting
 * as it is then.
 */
#include "VORPdiToolsOptionsValues.h"

#include "VORPdiTraces.h"
#include "VORPdiTrellanSettings.h"
#include "VORSystemServices.h"
#include "VORTiming.h"

#include <ctime>
#include <string>

VORPdiToolsOptionsValues::~VORPdiToolsOptionsValues() = default;

namespace {

using Getter = HRESULT (VORIPdiTrellanSettingAtt::*)(int&);

// The int carries either the value or E_FAIL. E_FAIL is nonzero, so a caller that treats the
// result as a plain yes or no takes a failure for yes.
int ReadSetting(Getter getter, const char* getterName) {
  void* out = nullptr;
  if (FAILED(GetVORPdiTrellanSettingCtrl(IID_VORIPdiTrellanSettingAtt, &out)) || !out)
    return E_FAIL;
  auto* controller = static_cast<VORIPdiTrellanSettingAtt*>(out);
  int value = 0;
  HRESULT hr = (controller->*getter)(value);
  // Released on failure too: the reference is ours either way.
  controller->Release();
  if (SUCCEEDED(hr)) return value;
  if (VORTrace* trace = GetTraceLUMError())
    trace->TraPutLN(4, std::string("VORPdiToolsOptionsValues: ") + getterName + " failed");
  return E_FAIL;
}

} // namespace

int VORPdiToolsOptionsValues::AllowCheckOutOfNonLatestRevision() {
  return ReadSetting(&VORIPdiTrellanSettingAtt::GetCheckOutNonLatest, "GetCheckOutNonLatest");
}

int VORPdiToolsOptionsValues::UseForceDisplayDlgBoxOnNewDocument() {
  return ReadSetting(&VORIPdiTrellanSettingAtt::GetChooseProject, "GetChooseProject");
}

int VORPdiToolsOptionsValues::LUMLinksLoadContext() {
  return ReadSetting(&VORIPdiTrellanSettingAtt::GetLoadContext, "GetLoadContext");
}

int VORPdiToolsOptionsValues::QuantityIsActiveOnly() {
  return ReadSetting(&VORIPdiTrellanSettingAtt::GetQuantityIsActiveOnly, "GetQuantityIsActiveOnly");
}

HRESULT VORPdiTouch(VORUnicodeString& filePath) {
  std::tm local{};
  VORGetLocalTime(local);
  // A negative value makes mktime work out whether daylight saving applies; 0 would claim standard
  // time and could shift the stamp by an hour in summer.
  local.tm_isdst = -1;
  std::time_t now = std::mktime(&local);
  return VORSetFileTime(filePath, now);
}
