// System information of the host: its level, the machine and the user.
//
// Each answer comes from the system (uname, the login records) unless a test
// fixed it, or hid it to play a host that cannot tell; fixed and hidden values
// are forgotten at platform unload.
#pragma once

#include "VORExport.h"

#include "VORResult.h"

// The host's level: version, release and build level ("V5R21", build "SP3").
struct VOR_EXPORT VORLevelInfo {
  int version = 0;
  int release = 0;
  char buildLevel[64] = {};
};

// Up to 260 characters each, null-terminated.
struct VOR_EXPORT VORSystemInfoData {
  char hostName[261] = {};
  char osName[261] = {};
  char osVersion[261] = {};
};

// 0 and the level, or E_FAIL when unknown.
VOR_EXPORT HRESULT VORGetBRASKLevelInfo(VORLevelInfo& info);
// 0 and host name, operating system name and version, or E_FAIL.
VOR_EXPORT HRESULT VORGetSystemInfo(VORSystemInfoData& info);
// 0 and the login name in name (at most size - 1 bytes and a null), or E_FAIL
// when there is none or it does not fit.
VOR_EXPORT HRESULT VORGetLoginName(char* name, int size);

// For tests: fixed answers, and answers the host cannot give.
VOR_EXPORT void VORFixLevelInfo(const VORLevelInfo& info);
VOR_EXPORT void VORFixSystemInfo(const VORSystemInfoData& info);
VOR_EXPORT void VORFixLoginName(const char* name);
VOR_EXPORT void VORHideLevelInfo();
VOR_EXPORT void VORHideSystemInfo();
VOR_EXPORT void VORHideLoginName();
// Back to the system's values.
VOR_EXPORT void VORResetSystemInfo();
