// The host's creation of visualisation representations for the documents
// that enter the session. Operations that load and unload many documents
// switch it off meanwhile and ask for the missing representations afterwards.
#pragma once

#include "VORExport.h"
#include "VORList.h"
#include "VORUnicodeString.h"

// Switches the creation on (non-zero) or off (0).
VOR_EXPORT void VORAfrRepCreation(int on);
// Creates the representations that were not made while creation was off.
VOR_EXPORT void VORAfrForceRepCreation();

// 1 while creation is on (the load-time state), else 0.
VOR_EXPORT int VORAfrIsRepCreationOn();
// What was asked since the platform was loaded, oldest first: "off", "on"
// and "force", one entry per call.
VOR_EXPORT const VORListValVORUnicodeString& VORAfrRepCreationHistory();
