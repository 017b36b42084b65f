// The library's trace channels. Each accessor answers the channel object,
// never null while the library is loaded. Write with TraPutLN(4, text) or
// TraPut(4, text); the host decides whether the lines appear.
#pragma once

#include "VORTrace.h"

VORTrace* GetTracePdi();
VORTrace* GetTracePdiSkyview();
VORTrace* GetTraceLUMError();
VORTrace* GetTracePdiCM();
VORTrace* GetTracePdiCoexistence();
VORTrace* GetTracePdiDBItem();
VORTrace* GetTracePdiDBItemInPDM();
VORTrace* GetTracePdiDP();
VORTrace* GetTracePdiEnv();
VORTrace* GetTracePdiEnvError();
VORTrace* GetTracePdiGR();
VORTrace* GetTracePdiICT();
VORTrace* GetTracePdiLargeAssembly();
VORTrace* GetTracePdiMMngr();
VORTrace* GetTracePdiMWU();
VORTrace* GetTracePdiOD();
VORTrace* GetTracePdiOOD();
VORTrace* GetTracePdiPerfo();
VORTrace* GetTracePdiPostProcessMngr();
VORTrace* GetTracePdiReadIniFile();
VORTrace* GetTracePdiUDS();
VORTrace* GetTracePdiULD();
VORTrace* GetTracePdiURMngr();
VORTrace* GetTracePdiVB();
VORTrace* GetTracePdiXML();
