// The host's publishing settings and document rights management. Their values
// are the stand-in's own settings, which tests and tools set; they are
// forgotten at platform unload.
#pragma once

#include "VORBaseUnknown.h"
#include "VORExport.h"
#include "VORResult.h"

class VORDocument;

// The publishing settings controller.
class VORIPublishSettingAtt : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIPublishSettingAtt)
  // Image mode: 0 prints each sheet on its own, anything else gathers the
  // sheets in one multi-page print.
  virtual HRESULT GetImageMode(int& mode) = 0;
  // Whether the current sheet comes first in a multi-page print.
  virtual HRESULT GetCurrentSheetFirst(int& first) = 0;
};
inline const VORIID& IID_VORIPublishSettingAtt = VORIPublishSettingAtt::IID();

// 0 and the controller as iid (one reference, for the caller); E_FAIL when the
// settings are not available, E_NOINTERFACE for another interface.
VOR_EXPORT HRESULT GetVORPublishSettingCtrl(const VORIID& iid, void** out);

// Setting the stand-in's publishing settings.
class VOR_EXPORT VORPublishSettings {
public:
  static void SetImageMode(int mode);
  static void SetCurrentSheetFirst(int first);
  static void SetAvailable(bool available);
};

// Document rights management.
class VOR_EXPORT VOROmbDRMAccessServices {
public:
  static bool IsDRMActive();
  // Whether the current user holds a right (128: publishing) on a document:
  // 0 and granted; E_FAIL when the check cannot be made.
  static HRESULT CheckDRMRightOnAssembly(const VORDocument* document, int right, int& granted);

  // The stand-in's settings.
  static void SetActive(bool active);
  static void SetRightGranted(bool granted);
  static void SetCheckFails(bool fails);
};

// While rights management is active, printing to files needs publishing to
// be authorised.
class VOR_EXPORT VORPrintDRMStatusManager {
public:
  static void AuthorizePublishing();
  static void Reset();
  static bool IsPublishingAuthorized();
};
