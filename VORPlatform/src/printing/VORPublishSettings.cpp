#include "VORPublishSettings.h"

#include "VORLoadHooks.h"

namespace {

struct State {
  int imageMode = 0;
  int currentSheetFirst = 0;
  bool available = true;
  bool drmActive = false;
  bool rightGranted = true;
  bool checkFails = false;
  bool authorized = false;
};
State& Settings() {
  static State state;
  return state;
}
void Unload() {
  Settings() = State();
}
VORPlatformHook hook(27, "publishing settings", nullptr, &Unload);

class Controller : public VORIPublishSettingAtt {
public:
  const char* IsA() const override { return "VORPublishSettingCtrl"; }
  HRESULT GetImageMode(int& mode) override {
    mode = Settings().imageMode;
    return S_OK;
  }
  HRESULT GetCurrentSheetFirst(int& first) override {
    first = Settings().currentSheetFirst;
    return S_OK;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIPublishSettingAtt)
};

} // namespace

HRESULT GetVORPublishSettingCtrl(const VORIID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!Settings().available) return E_FAIL;
  if (!(iid == VORIPublishSettingAtt::IID())) return E_NOINTERFACE;
  VORVar<Controller> controller(new Controller);
  return controller->QueryInterface(iid, out);
}

void VORPublishSettings::SetImageMode(int mode) {
  Settings().imageMode = mode;
}
void VORPublishSettings::SetCurrentSheetFirst(int first) {
  Settings().currentSheetFirst = first;
}
void VORPublishSettings::SetAvailable(bool available) {
  Settings().available = available;
}

bool VOROmbDRMAccessServices::IsDRMActive() {
  return Settings().drmActive;
}
HRESULT VOROmbDRMAccessServices::CheckDRMRightOnAssembly(const VORDocument* document, int,
                                                         int& granted) {
  if (!document || Settings().checkFails) return E_FAIL;
  granted = Settings().rightGranted ? 1 : 0;
  return S_OK;
}
void VOROmbDRMAccessServices::SetActive(bool active) {
  Settings().drmActive = active;
}
void VOROmbDRMAccessServices::SetRightGranted(bool granted) {
  Settings().rightGranted = granted;
}
void VOROmbDRMAccessServices::SetCheckFails(bool fails) {
  Settings().checkFails = fails;
}

void VORPrintDRMStatusManager::AuthorizePublishing() {
  Settings().authorized = true;
}
void VORPrintDRMStatusManager::Reset() {
  Settings().authorized = false;
}
bool VORPrintDRMStatusManager::IsPublishingAuthorized() {
  return Settings().authorized;
}
