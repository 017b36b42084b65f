#include "VORBaseObject.h"

#include "VORApplicationFrame.h"
#include "VORLoadHooks.h"

#include <utility>

namespace {

struct ExitState {
  VORAutomationExit exit;
  std::vector<VORAutomationCall> calls;
};

ExitState& Exits() {
  static ExitState state;
  return state;
}

// The calls kept for a host that never clears them: past this many, the
// older half is dropped.
constexpr std::size_t kKeptCalls = 65536;

void Record(VORAutomationCall call) {
  std::vector<VORAutomationCall>& calls = Exits().calls;
  if (calls.size() >= kKeptCalls)
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(kKeptCalls / 2));
  calls.push_back(call);
  if (Exits().exit) {
    // A copy: the plugged function may replace itself.
    VORAutomationExit exit = Exits().exit;
    // What the host plugged in observes the call; its failure is its own and
    // neither stops the call nor leaves the automation layer.
    try {
      exit(call);
    } catch (...) {
    }
  }
}

void Unload() {
  ExitState old;
  std::swap(old, Exits());
}
VORPlatformHook hook(15, "automation exits", nullptr, &Unload);

} // namespace

VORBaseObject::VORBaseObject(VORBaseUnknown* object) : VORExtension(object) {}

VORBaseObject::~VORBaseObject() = default;

HRESULT VORBaseObject::get_Application(VORIAApplication*& application) {
  application = nullptr;
  VORApplicationFrame* frame = VORApplicationFrame::GetFrame();
  if (!frame) return E_FAIL;
  void* out = nullptr;
  if (FAILED(frame->QueryInterface(VORIAApplication::IID(), &out)) || !out) return E_FAIL;
  application = static_cast<VORIAApplication*>(out);
  return S_OK;
}

HRESULT VORBaseObject::get_Parent(VORBaseUnknown*& parent) {
  parent = nullptr;
  VORIAApplication* application = nullptr;
  HRESULT hr = get_Application(application);
  if (FAILED(hr)) return hr;
  parent = application;
  return S_OK;
}

HRESULT VORBaseObject::get_Name(VORBSTR& name) {
  name = nullptr;
  return (_named ? _name : AutomationName()).ConvertToBSTR(&name);
}

HRESULT VORBaseObject::put_Name(const VORBSTR name) {
  VORUnicodeString text;
  text.BuildFromBSTR(name);
  if (text.IsEmpty()) return E_INVALIDARG;
  _name = text;
  _named = true;
  return S_OK;
}

HRESULT VORBaseObject::GetItem(const VORBSTR name, VORBaseUnknown*& item) {
  item = nullptr;
  VORUnicodeString text;
  text.BuildFromBSTR(name);
  if (text.IsEmpty()) return E_INVALIDARG;
  // The query's pointer is of an interface this code does not know, so the
  // object is handed out as itself; the caller's handle of that interface
  // then finds it.
  void* out = nullptr;
  if (FAILED(QueryInterface(text.c_str(), &out)) || !out) return E_FAIL;
  Release(); // the query's reference; the one handed out is taken below
  item = static_cast<VORIABase*>(this);
  item->AddRef();
  return S_OK;
}

VORUnicodeString VORBaseObject::AutomationName() {
  return Object()->IsA();
}

void ExitBeforeCall(const VORBaseUnknown* object, const char* interfaceName,
                    const char* operation) {
  VORAutomationCall call;
  call.object = object;
  call.interfaceName = interfaceName ? interfaceName : "";
  call.operation = operation ? operation : "";
  Record(std::move(call));
}

void ExitAfterCall(const VORBaseUnknown* object, const char* interfaceName, const char* operation,
                   HRESULT result) {
  VORAutomationCall call;
  call.object = object;
  call.interfaceName = interfaceName ? interfaceName : "";
  call.operation = operation ? operation : "";
  call.after = true;
  call.result = result;
  Record(std::move(call));
}

void VORSetAutomationExit(VORAutomationExit exit) {
  Exits().exit = std::move(exit);
}

const std::vector<VORAutomationCall>& VORAutomationCalls() {
  return Exits().calls;
}

void VORClearAutomationCalls() {
  Exits().calls.clear();
}
