// The command selector of an editor: which command the user runs in it. An
// editor starts with the selection command ("Select") active, and falls back
// to it whenever another command ends.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

// A command running in an editor (an entry of the command selector).
class VOR_EXPORT VORCommand : public VORBaseUnknown {
public:
  explicit VORCommand(const VORString& name) : _name(name) {}
  const char* IsA() const override { return "VORCommand"; }
  const VORString& GetName() const { return _name; }

private:
  VORString _name;
};

using VORCommand_var = VORVar<VORCommand>;

// The host's command selector: the commands being run, which the session asks
// before an editor may close.
class VOR_EXPORT VORCommandSelector : public VORBaseUnknown {
public:
  VORCommandSelector();
  VORCommandSelector(const VORCommandSelector&) = delete;
  VORCommandSelector& operator=(const VORCommandSelector&) = delete;
  ~VORCommandSelector() override;

  const char* IsA() const override { return "VORCommandSelector"; }

  // The active command (no reference added), or null when none runs.
  VORCommand* GetActivatedCommand() const { return _active.get(); }
  // Starts a command by name; E_INVALIDARG for an empty name.
  HRESULT ActivateCommand(const VORString& name);
  // Ends the active command; the selection command takes over.
  void EndCommand();
  // Leaves the editor without any active command.
  void DeactivateAll() { _active = nullptr; }

private:
  VORCommand_var _active;
};
