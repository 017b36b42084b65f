/*
 * Owns the library's trace channels and hands them out by name or through one accessor per
 * channel. The load hook creates a VORTrace for each row of kChannels and stores it in g_channels
 * at the same position; the unload hook deletes them in reverse. Accessors read the array
 * directly, so they return null before loading and after unloading, and callers must allow for
 * that.
 */
#include "VORPdiTraces.h"

#include "VORPdiServicesLoad.h"
#include "diagnostics/VORPdiTraceChannels.h"

#include <cstring>

namespace {

struct Channel {
  const char* name;
  const char* description;
};

// Creation order; unload destroys them the other way round.
constexpr Channel kChannels[] = {
    {"VORPdi", "Fenwick (general)"},
    {"VORPdi_Skyview", "Fenwick (Skyview Interaction)"},
    {"VORPdi_LUMError", "Fenwick (Internal Error In LUM)"},
    {"VORPdi_CM", "Fenwick (Cache Manager)"},
    {"VORPdi_Coexistence", "Fenwick (Coexistence)"},
    {"VORPdi_DBItem", "Fenwick (VORIDBItem)"},
    {"VORPdi_DBItemInPDM", "Fenwick (VORIDBItemInPDM)"},
    {"VORPdi_DP", "Fenwick (Document Preview)"},
    {"VORPdi_Env", "Fenwick (Environment)"},
    {"VORPdi_EnvError", "Fenwick (Environment) Error"},
    {"VORPdi_GR", "Fenwick (Global Refresh)"},
    {"VORPdi_ICT", "Fenwick (Icons in BRASK Tree)"},
    {"VORPdi_LargeAssembly", "Fenwick (Large Assembly Manager)"},
    {"VORPdi_MMngr", "Fenwick (Gestion du Mapping)"},
    {"VORPdi_MWU", "Fenwick (Migration of Wrong UUID)"},
    {"VORPdi_OD", "Fenwick (Open Dialog)"},
    {"VORPdi_OOD", "Fenwick (Obsolete Objects Deletion)"},
    {"VORPdi_Perfo", "Fenwick (performances)"},
    {"VORPdi_PostProcessMngr", "Fenwick (Action Manager)"},
    {"VORPdi_ReadIniFile", "Fenwick (Save)"},
    {"VORPdi_UDS", "Fenwick (Update Docs in Session)"},
    {"VORPdi_ULD", "Fenwick (Unload Document Services )"},
    {"VORPdi_URMngr", "Fenwick (UnloadReload Manager)"},
    {"VORPdi_VB", "Fenwick (API VB)"},
    {"VORPdi_XML", "Fenwick (XML Generation)"},
    {"VORPdj_DSM", "LUM/NYX. Disc Save Manager"},
    {"FrmCtx", "ApplicationFrame context traces"},
};

// Each constant is the position of its channel in kChannels, so both lists must keep the same
// order. For example, kDSM is 25 and kChannels[25] is "VORPdj_DSM". A new channel needs an entry
// at the same place in both.
enum Index {
  kPdi,
  kSkyview,
  kLUMError,
  kCM,
  kCoexistence,
  kDBItem,
  kDBItemInPDM,
  kDP,
  kEnv,
  kEnvError,
  kGR,
  kICT,
  kLargeAssembly,
  kMMngr,
  kMWU,
  kOD,
  kOOD,
  kPerfo,
  kPostProcessMngr,
  kReadIniFile,
  kUDS,
  kULD,
  kURMngr,
  kVB,
  kXML,
  kDSM,
  kFrmCtx,
  kCount
};
// Compares only the number of entries, 27 on each side. Two swapped rows would still compile and
// make an accessor return the wrong channel.
static_assert(kCount == sizeof(kChannels) / sizeof(kChannels[0]));

// Owns the traces between Load and Unload; the accessors lend the pointers out, so callers must
// not delete them.
VORTrace* g_channels[kCount] = {};

void Load() {
  for (int i = 0; i < kCount; ++i)
    g_channels[i] = new VORTrace(kChannels[i].name, kChannels[i].description, 0, "STDERR", 1024);
}

void Unload() {
  for (int i = kCount - 1; i >= 0; --i) {
    delete g_channels[i];
    // Nulling the slot makes later accessor calls return null instead of a deleted trace. A
    // pointer that a caller kept from before is not covered by this.
    g_channels[i] = nullptr;
  }
}

VORPdiServicesHook hook(20, "trace channels", &Load, &Unload);

} // namespace

VORTrace* VORPdiGetTraceChannel(const char* name) {
  if (!name) return nullptr;
  // The comparison is exact and case-sensitive: "VORPdi" does not match "VORPdi_CM". A known name
  // still gives null while the channels are not loaded.
  for (int i = 0; i < kCount; ++i)
    if (std::strcmp(kChannels[i].name, name) == 0) return g_channels[i];
  return nullptr;
}

VORTrace* VORPdiGetTraceDSM() {
  // This channel has an accessor of its own here, while "FrmCtx" is reached only through the
  // lookup by name.
  return g_channels[kDSM];
}

VORTrace* GetTracePdi() {
  return g_channels[kPdi];
}
VORTrace* GetTracePdiSkyview() {
  return g_channels[kSkyview];
}
VORTrace* GetTraceLUMError() {
  return g_channels[kLUMError];
}
VORTrace* GetTracePdiCM() {
  return g_channels[kCM];
}
VORTrace* GetTracePdiCoexistence() {
  return g_channels[kCoexistence];
}
VORTrace* GetTracePdiDBItem() {
  return g_channels[kDBItem];
}
VORTrace* GetTracePdiDBItemInPDM() {
  return g_channels[kDBItemInPDM];
}
VORTrace* GetTracePdiDP() {
  return g_channels[kDP];
}
VORTrace* GetTracePdiEnv() {
  return g_channels[kEnv];
}
VORTrace* GetTracePdiEnvError() {
  return g_channels[kEnvError];
}
VORTrace* GetTracePdiGR() {
  return g_channels[kGR];
}
VORTrace* GetTracePdiICT() {
  return g_channels[kICT];
}
VORTrace* GetTracePdiLargeAssembly() {
  return g_channels[kLargeAssembly];
}
VORTrace* GetTracePdiMMngr() {
  return g_channels[kMMngr];
}
VORTrace* GetTracePdiMWU() {
  return g_channels[kMWU];
}
VORTrace* GetTracePdiOD() {
  return g_channels[kOD];
}
VORTrace* GetTracePdiOOD() {
  return g_channels[kOOD];
}
VORTrace* GetTracePdiPerfo() {
  return g_channels[kPerfo];
}
VORTrace* GetTracePdiPostProcessMngr() {
  return g_channels[kPostProcessMngr];
}
VORTrace* GetTracePdiReadIniFile() {
  return g_channels[kReadIniFile];
}
VORTrace* GetTracePdiUDS() {
  return g_channels[kUDS];
}
VORTrace* GetTracePdiULD() {
  return g_channels[kULD];
}
VORTrace* GetTracePdiURMngr() {
  return g_channels[kURMngr];
}
VORTrace* GetTracePdiVB() {
  return g_channels[kVB];
}
VORTrace* GetTracePdiXML() {
  return g_channels[kXML];
}
