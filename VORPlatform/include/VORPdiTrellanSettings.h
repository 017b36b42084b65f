// The integration's settings module: the values of its tools-options pages.
//
// Where the values come from (docs/settings.md): values set with
// VORPdiTrellanSettings::SetValue; else the file named by the environment
// variable VOR_TRELLAN_SETTINGS_FILE ("Name=value" lines), read again on every
// request so that a change shows at once; else 0. A value in that file that
// is not an integer, or a named file that cannot be read, makes the getter
// fail. Everything is forgotten at platform unload.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORResult.h"

#include <string>
#include <string_view>

// The settings controller. Each getter presets nothing: value is written
// only on success.
class VOR_EXPORT VORIPdiTrellanSettingAtt : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIPdiTrellanSettingAtt)

  // Whether a revision other than the latest may be checked out.
  virtual HRESULT GetCheckOutNonLatest(int& value) = 0;
  // Whether the project dialog is forced on new documents.
  virtual HRESULT GetChooseProject(int& value) = 0;
  // The load context of links to PDM documents.
  virtual HRESULT GetLoadContext(int& value) = 0;
  // Whether quantities count active instances only.
  virtual HRESULT GetQuantityIsActiveOnly(int& value) = 0;
};

inline const VORIID& IID_VORIPdiTrellanSettingAtt = VORIPdiTrellanSettingAtt::IID();

// Hands out the settings controller as the interface iid: 0 and a referenced
// pointer in *out; E_FAIL (null) when the module is not available,
// E_NOINTERFACE for another interface.
VOR_EXPORT HRESULT GetVORPdiTrellanSettingCtrl(const VORIID& iid, void** out);

// Managing the stand-in.
class VOR_EXPORT VORPdiTrellanSettings {
public:
  // The names of the four values, as in the settings file.
  static constexpr const char* kCheckOutNonLatest = "CheckOutNonLatest";
  static constexpr const char* kChooseProject = "ChooseProject";
  static constexpr const char* kLoadContext = "LoadContext";
  static constexpr const char* kQuantityIsActiveOnly = "QuantityIsActiveOnly";

  // Sets a value over the file's; E_INVALIDARG for an unknown name.
  static HRESULT SetValue(std::string_view name, int value);
  // Makes a getter fail (or succeed again) whatever the value.
  static HRESULT SetFailing(std::string_view name, bool failing);
  // Forgets the values set and the failures.
  static void ResetValues();
  // The module is there unless switched off (GetVORPdiTrellanSettingCtrl then
  // fails).
  static void SetModuleAvailable(bool available);

  // References held on the controller outside the module (0 when none is
  // out, or the controller was never asked for). Tests use it to see that
  // callers release it.
  static unsigned long OutstandingReferences();

  // Reads one value as the getters do: 0 and the value, or E_FAIL with
  // *problem (when given) saying what was wrong.
  static HRESULT Read(std::string_view name, int& value, std::string* problem = nullptr);
  // Reads a value from settings-file text (no overrides): 0 and the value,
  // S_FALSE when the file does not name it, E_FAIL with *problem for a bad
  // line or value.
  static HRESULT ReadText(std::string_view text, std::string_view name, int& value,
                          std::string* problem = nullptr);
};
