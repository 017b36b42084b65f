// The version of the installed PDM client, read from the system registry where
// its installation records it ("About Info" keys below
// HKEY_LOCAL_MACHINE\SOFTWARE\Trellan, or their 32-bit view below
// SOFTWARE\Wow6432Node). The texts read are kept until the library is unloaded.
#pragma once

#include "VORExport.h"

#include "VORResult.h"

// The version of the client's main product ("Trellan\About Info", "Version").
// version is set to 0.0 first; 0, or E_FAIL when the key or value is missing.
VOR_EXPORT HRESULT VORPdiGetTrellanCodeVersion(double& version);
// The same with the service pack ("Sub Ver"). On failure the service pack is
// left unchanged.
VOR_EXPORT HRESULT VORPdiGetTrellanCodeVersionAndSP(double& version, int& servicePack);
// The version of the client components ("TRELLAN Client Components\About Info").
VOR_EXPORT HRESULT VORPdiGetTrellanZEMCodeVersion(double& version);
VOR_EXPORT HRESULT VORPdiGetTrellanZEMCodeVersionAndSP(double& version, int& servicePack);
