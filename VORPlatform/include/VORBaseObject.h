// The host's automation layer: the base operations every automation
// interface starts with (VORIABase), the base object that answers them
// (VORBaseObject), and the exit hooks the layer calls around each call it
// forwards to an automation object.
//
// Automation conventions: strings are VORBSTR (VORBSTR.h); a string or an
// interface pointer handed out belongs to the caller (free the string,
// release the pointer); out pointers are set to null first.
#pragma once

#include "VORBSTR.h"
#include "VORBaseUnknown.h"
#include "VORExport.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <functional>
#include <string>
#include <vector>

class VORIAApplication;

// The base operations every automation interface starts with.
class VOR_EXPORT VORIABase : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIABase)
  // The application object (E_FAIL while the host runs without user interface
  // or without automation).
  virtual HRESULT get_Application(VORIAApplication*& application) = 0;
  // The object this one belongs to (the application unless a class says
  // otherwise); E_FAIL when there is none.
  virtual HRESULT get_Parent(VORBaseUnknown*& parent) = 0;
  virtual HRESULT get_Name(VORBSTR& name) = 0;
  // E_INVALIDARG for a null or empty name.
  virtual HRESULT put_Name(const VORBSTR name) = 0;
  // This object, when it answers the interface of that name (such as
  // "VORIAPdiEngine"); E_FAIL when it does not.
  virtual HRESULT GetItem(const VORBSTR name, VORBaseUnknown*& item) = 0;
};

using VORIABase_var = VORVar<VORIABase>;

// Base of automation objects that extend a host object. Its name is the one
// given with put_Name, or else AutomationName().
class VOR_EXPORT VORBaseObject : public VORExtension, public virtual VORIABase {
public:
  explicit VORBaseObject(VORBaseUnknown* object);
  ~VORBaseObject() override;

  HRESULT get_Application(VORIAApplication*& application) override;
  HRESULT get_Parent(VORBaseUnknown*& parent) override;
  HRESULT get_Name(VORBSTR& name) override;
  HRESULT put_Name(const VORBSTR name) override;
  HRESULT GetItem(const VORBSTR name, VORBaseUnknown*& item) override;

protected:
  // The name before any put_Name: the late type of the extended object.
  virtual VORUnicodeString AutomationName();
  VOR_QUERY_OWN(VORExtension, VORIABase)

private:
  VORUnicodeString _name;
  bool _named = false;
};

// ---- Exit hooks ----------------------------------------------------------------

// One call through an automation interface as the exit hooks saw it.
struct VORAutomationCall {
  const VORBaseUnknown* object = nullptr; // the object behind the interface, not referenced
  std::string interfaceName;
  std::string operation;
  bool after = false;    // false: ExitBeforeCall, true: ExitAfterCall
  HRESULT result = S_OK; // ExitAfterCall only
};

// Called by the automation adapters before and after each forwarded call.
VOR_EXPORT void ExitBeforeCall(const VORBaseUnknown* object, const char* interfaceName,
                               const char* operation);
VOR_EXPORT void ExitAfterCall(const VORBaseUnknown* object, const char* interfaceName,
                              const char* operation, HRESULT result);

// What a host application (or a test) plugs into the exit hooks; an exception
// it throws is dropped. The calls are also kept in order until
// VORClearAutomationCalls or platform unload (the latest tens of thousands:
// past that the oldest half is dropped).
using VORAutomationExit = std::function<void(const VORAutomationCall&)>;
VOR_EXPORT void VORSetAutomationExit(VORAutomationExit exit);
VOR_EXPORT const std::vector<VORAutomationCall>& VORAutomationCalls();
VOR_EXPORT void VORClearAutomationCalls();

// Runs one forwarded call between the two hooks and answers its result.
template <class Call>
HRESULT VORAutomationForward(const VORBaseUnknown* object, const char* interfaceName,
                             const char* operation, Call&& call) {
  ExitBeforeCall(object, interfaceName, operation);
  HRESULT result = call();
  ExitAfterCall(object, interfaceName, operation, result);
  return result;
}
