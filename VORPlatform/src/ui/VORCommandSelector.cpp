#include "VORCommandSelector.h"

namespace {
const char* const kSelect = "Select";
}

VORCommandSelector::VORCommandSelector() : _active(new VORCommand(kSelect)) {}

VORCommandSelector::~VORCommandSelector() = default;

HRESULT VORCommandSelector::ActivateCommand(const VORString& name) {
  if (name.IsEmpty()) return E_INVALIDARG;
  _active = VORCommand_var(new VORCommand(name));
  return S_OK;
}

void VORCommandSelector::EndCommand() {
  _active = VORCommand_var(new VORCommand(kSelect));
}
