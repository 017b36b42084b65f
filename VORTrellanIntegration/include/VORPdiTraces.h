// The library's trace channels. Each accessor answers the channel object,
// never null while the library is loaded. Write with TraPutLN(4, text) or
// TraPut(4, text); the host decides whether the lines appear.
#pragma once

#include "VORExport.h"

#include "VORTrace.h"

VOR_EXPORT VORTrace* GetTracePdi();
VOR_EXPORT VORTrace* GetTracePdiSkyview();
VOR_EXPORT VORTrace* GetTraceLUMError();
VOR_EXPORT VORTrace* GetTracePdiCM();
VOR_EXPORT VORTrace* GetTracePdiCoexistence();
VOR_EXPORT VORTrace* GetTracePdiDBItem();
VOR_EXPORT VORTrace* GetTracePdiDBItemInPDM();
VOR_EXPORT VORTrace* GetTracePdiDP();
VOR_EXPORT VORTrace* GetTracePdiEnv();
VOR_EXPORT VORTrace* GetTracePdiEnvError();
VOR_EXPORT VORTrace* GetTracePdiGR();
VOR_EXPORT VORTrace* GetTracePdiICT();
VOR_EXPORT VORTrace* GetTracePdiLargeAssembly();
VOR_EXPORT VORTrace* GetTracePdiMMngr();
VOR_EXPORT VORTrace* GetTracePdiMWU();
VOR_EXPORT VORTrace* GetTracePdiOD();
VOR_EXPORT VORTrace* GetTracePdiOOD();
VOR_EXPORT VORTrace* GetTracePdiPerfo();
VOR_EXPORT VORTrace* GetTracePdiPostProcessMngr();
VOR_EXPORT VORTrace* GetTracePdiReadIniFile();
VOR_EXPORT VORTrace* GetTracePdiUDS();
VOR_EXPORT VORTrace* GetTracePdiULD();
VOR_EXPORT VORTrace* GetTracePdiURMngr();
VOR_EXPORT VORTrace* GetTracePdiVB();
VOR_EXPORT VORTrace* GetTracePdiXML();
