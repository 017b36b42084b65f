#include "VORPdiTrellanSettings.h"

#include "VORLoadHooks.h"
#include "VORSessionChanges.h"
#include "VORSystemServices.h"

#include <charconv>
#include <map>
#include <set>

namespace {

const char* const kNames[] = {
    VORPdiTrellanSettings::kCheckOutNonLatest, VORPdiTrellanSettings::kChooseProject,
    VORPdiTrellanSettings::kLoadContext, VORPdiTrellanSettings::kQuantityIsActiveOnly};

bool IsKnown(std::string_view name) {
  for (const char* known : kNames)
    if (name == known) return true;
  return false;
}

class SettingsController : public VORIPdiTrellanSettingAtt {
public:
  VOR_QUERY_OWN(VORBaseUnknown, VORIPdiTrellanSettingAtt)

  const char* IsA() const override { return "VORPdiTrellanSettingCtrl"; }

  HRESULT GetCheckOutNonLatest(int& value) override {
    return Get(VORPdiTrellanSettings::kCheckOutNonLatest, value);
  }
  HRESULT GetChooseProject(int& value) override {
    return Get(VORPdiTrellanSettings::kChooseProject, value);
  }
  HRESULT GetLoadContext(int& value) override {
    return Get(VORPdiTrellanSettings::kLoadContext, value);
  }
  HRESULT GetQuantityIsActiveOnly(int& value) override {
    return Get(VORPdiTrellanSettings::kQuantityIsActiveOnly, value);
  }

private:
  static HRESULT Get(const char* name, int& value) {
    int read = 0;
    HRESULT hr = VORPdiTrellanSettings::Read(name, read);
    if (SUCCEEDED(hr)) value = read;
    return hr;
  }
};

struct State {
  std::map<std::string, int, std::less<>> values;
  std::set<std::string, std::less<>> failing;
  bool available = true;
  SettingsController* controller = nullptr; // holds the module's own reference
};

State& Settings() {
  static State state;
  return state;
}

void Unload() {
  State& state = Settings();
  if (state.controller) state.controller->Release();
  state = State();
}
VORPlatformHook hook(26, "settings", nullptr, &Unload);

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

} // namespace

HRESULT GetVORPdiTrellanSettingCtrl(const VORIID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  State& state = Settings();
  if (!state.available) return E_FAIL;
  if (!(iid == IID_VORIPdiTrellanSettingAtt)) return E_NOINTERFACE;
  if (!state.controller) {
    state.controller = new SettingsController();
    state.controller->AddRef();
  }
  return state.controller->QueryInterface(iid, out);
}

HRESULT VORPdiTrellanSettings::SetValue(std::string_view name, int value) {
  VORNoteSessionChange();
  if (!IsKnown(name)) return E_INVALIDARG;
  Settings().values[std::string(name)] = value;
  return S_OK;
}

HRESULT VORPdiTrellanSettings::SetFailing(std::string_view name, bool failing) {
  VORNoteSessionChange();
  if (!IsKnown(name)) return E_INVALIDARG;
  if (failing)
    Settings().failing.insert(std::string(name));
  else
    Settings().failing.erase(std::string(name));
  return S_OK;
}

void VORPdiTrellanSettings::ResetValues() {
  VORNoteSessionChange();
  Settings().values.clear();
  Settings().failing.clear();
}

void VORPdiTrellanSettings::SetModuleAvailable(bool available) {
  VORNoteSessionChange();
  Settings().available = available;
}

unsigned long VORPdiTrellanSettings::OutstandingReferences() {
  const State& state = Settings();
  return state.controller ? state.controller->RefCount() - 1 : 0;
}

HRESULT VORPdiTrellanSettings::Read(std::string_view name, int& value, std::string* problem) {
  if (!IsKnown(name)) {
    if (problem) *problem = "unknown setting " + std::string(name);
    return E_INVALIDARG;
  }
  const State& state = Settings();
  if (state.failing.count(name)) {
    if (problem) *problem = std::string(name) + " cannot be read";
    return E_FAIL;
  }
  auto set = state.values.find(name);
  if (set != state.values.end()) {
    value = set->second;
    return S_OK;
  }
  const char* file = VORGetEnv("VOR_TRELLAN_SETTINGS_FILE");
  if (!file || !*file) {
    value = 0;
    return S_OK;
  }
  std::string text;
  std::string error;
  if (FAILED(VORReadFile(file, text, error))) {
    if (problem)
      *problem =
          std::string(file) + ": the settings file cannot be read: " + VORFileProblem(file, error);
    return E_FAIL;
  }
  std::string textProblem;
  HRESULT hr = ReadText(text, name, value, &textProblem);
  if (FAILED(hr)) {
    if (problem) *problem = std::string(file) + ":" + textProblem;
    return E_FAIL;
  }
  if (hr == S_FALSE) value = 0;
  return S_OK;
}

HRESULT VORPdiTrellanSettings::ReadText(std::string_view text, std::string_view name, int& value,
                                        std::string* problem) {
  HRESULT result = S_FALSE;
  int found = 0;
  int lineNumber = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[') continue;
    std::size_t equal = line.find('=');
    if (equal == std::string_view::npos) {
      if (problem) *problem = std::to_string(lineNumber) + ": expected Name=value";
      return E_FAIL;
    }
    if (Trim(line.substr(0, equal)) != name) continue;
    std::string_view number = Trim(line.substr(equal + 1));
    int parsed = 0;
    auto [rest, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
    if (number.empty() || error != std::errc() || rest != number.data() + number.size()) {
      if (problem)
        *problem = std::to_string(lineNumber) + ": the value of " + std::string(name) +
                   " is not an integer";
      return E_FAIL;
    }
    // A later line overrides an earlier one.
    found = parsed;
    result = S_OK;
  }
  if (result == S_OK) value = found;
  return result;
}
