// The library's trace channels: names, descriptions, lifetime.
#include "VORPdiTraces.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "diagnostics/VORPdiTraceChannels.h"

#include <set>
#include <string>

namespace {

// Checks the trace channels against a table that pairs an accessor with the expected name and
// description. The same table drives the test of names and settings and the test of lifetime, in
// which the accessors answer null between unload and load. Channels are made at load, and that is
// when the VOR_TRACE switch is read, so it has to be set before loading. The last test captures
// the output of two channels to check the line format.
struct ChannelCase {
  VORTrace* (*accessor)();
  const char* name;
  const char* description;
};

// Gives the DSM channel a plain function without arguments, so that it fits the accessor column of
// the table.
VORTrace* DSM() {
  return VORPdiGetTraceDSM();
}
// This channel is fetched by name, and the wrapper hides the argument from the table.
VORTrace* FrmCtx() {
  return VORPdiGetTraceChannel("FrmCtx");
}

// Descriptions are compared character by character, so the French text and the space before the
// bracket in the VORPdi_ULD entry count too. A new channel needs a row here to be covered by the
// tests below.
const ChannelCase kChannels[] = {
    {&GetTracePdi, "VORPdi", "Fenwick (general)"},
    {&GetTracePdiSkyview, "VORPdi_Skyview", "Fenwick (Skyview Interaction)"},
    {&GetTraceLUMError, "VORPdi_LUMError", "Fenwick (Internal Error In LUM)"},
    {&GetTracePdiCM, "VORPdi_CM", "Fenwick (Cache Manager)"},
    {&GetTracePdiCoexistence, "VORPdi_Coexistence", "Fenwick (Coexistence)"},
    {&GetTracePdiDBItem, "VORPdi_DBItem", "Fenwick (VORIDBItem)"},
    {&GetTracePdiDBItemInPDM, "VORPdi_DBItemInPDM", "Fenwick (VORIDBItemInPDM)"},
    {&GetTracePdiDP, "VORPdi_DP", "Fenwick (Document Preview)"},
    {&GetTracePdiEnv, "VORPdi_Env", "Fenwick (Environment)"},
    {&GetTracePdiEnvError, "VORPdi_EnvError", "Fenwick (Environment) Error"},
    {&GetTracePdiGR, "VORPdi_GR", "Fenwick (Global Refresh)"},
    {&GetTracePdiICT, "VORPdi_ICT", "Fenwick (Icons in BRASK Tree)"},
    {&GetTracePdiLargeAssembly, "VORPdi_LargeAssembly", "Fenwick (Large Assembly Manager)"},
    {&GetTracePdiMMngr, "VORPdi_MMngr", "Fenwick (Gestion du Mapping)"},
    {&GetTracePdiMWU, "VORPdi_MWU", "Fenwick (Migration of Wrong UUID)"},
    {&GetTracePdiOD, "VORPdi_OD", "Fenwick (Open Dialog)"},
    {&GetTracePdiOOD, "VORPdi_OOD", "Fenwick (Obsolete Objects Deletion)"},
    {&GetTracePdiPerfo, "VORPdi_Perfo", "Fenwick (performances)"},
    {&GetTracePdiPostProcessMngr, "VORPdi_PostProcessMngr", "Fenwick (Action Manager)"},
    {&GetTracePdiReadIniFile, "VORPdi_ReadIniFile", "Fenwick (Save)"},
    {&GetTracePdiUDS, "VORPdi_UDS", "Fenwick (Update Docs in Session)"},
    {&GetTracePdiULD, "VORPdi_ULD", "Fenwick (Unload Document Services )"},
    {&GetTracePdiURMngr, "VORPdi_URMngr", "Fenwick (UnloadReload Manager)"},
    {&GetTracePdiVB, "VORPdi_VB", "Fenwick (API VB)"},
    {&GetTracePdiXML, "VORPdi_XML", "Fenwick (XML Generation)"},
    {&DSM, "VORPdj_DSM", "LUM/NYX. Disc Save Manager"},
    {&FrmCtx, "FrmCtx", "ApplicationFrame context traces"},
};

using TraceChannelsTest = VORTest;

TEST_F(TraceChannelsTest, EveryChannelHasItsNameDescriptionAndSettings) {
  std::set<VORTrace*> distinct;
  for (const ChannelCase& c : kChannels) {
    SCOPED_TRACE(c.name);
    VORTrace* channel = c.accessor();
    ASSERT_NE(channel, nullptr);
    // Two accessors sharing one channel would leave the set smaller than the table, which the size
    // check after the loop detects.
    distinct.insert(channel);
    EXPECT_STREQ(channel->GetName(), c.name);
    EXPECT_STREQ(channel->GetDescription(), c.description);
    EXPECT_EQ(channel->GetMode(), 0);
    EXPECT_STREQ(channel->GetOutput(), "STDERR");
    EXPECT_EQ(channel->GetBufferSize(), 1024);
    // Lookup by name and the accessor must lead to the same object, not to two channels with equal
    // names.
    EXPECT_EQ(VORPdiGetTraceChannel(c.name), channel);
    EXPECT_EQ(c.accessor(), channel); // the same object every time
  }
  EXPECT_EQ(distinct.size(), std::size(kChannels));
  EXPECT_EQ(VORPdiGetTraceChannel("VORPdi_Unknown"), nullptr);
  EXPECT_EQ(VORPdiGetTraceChannel(nullptr), nullptr);
}

TEST_F(TraceChannelsTest, ChannelsLiveFromLoadToUnload) {
  // The fixture has already loaded the services, so they are unloaded first to see the accessors
  // without channels.
  VORPdiServicesUnload();
  for (const ChannelCase& c : kChannels)
    EXPECT_EQ(c.accessor(), nullptr) << c.name;
  // Switches are read when the channels are made at load.
  VORSetEnv("VOR_TRACE", "VORPdi_GR,VORPdj_DSM");
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  for (const ChannelCase& c : kChannels) {
    ASSERT_NE(c.accessor(), nullptr) << c.name;
    // The names in the switch are matched whole: "VORPdi_GR" does not turn on "VORPdi", although
    // that is its beginning.
    bool on = std::string(c.name) == "VORPdi_GR" || std::string(c.name) == "VORPdj_DSM";
    EXPECT_EQ(c.accessor()->IsActive(), on) << c.name;
  }
}

TEST_F(TraceChannelsTest, LinesCarryTheChannelName) {
  std::string lines;
  VORTrace::SetCaptureSink(&lines);
  GetTracePdiULD()->TraPutLN(4, "<-> VORPdiUnloadDocuments::IsUnloadable");
  VORPdiGetTraceDSM()->TraPutLN(4, "--> VORPdjDiscSaveManager::DoSave");
  // The sink points to a local string and must be detached before that string goes out of scope.
  VORTrace::SetCaptureSink(nullptr);
  EXPECT_EQ(lines, "VORPdi_ULD: <-> VORPdiUnloadDocuments::IsUnloadable\n"
                   "VORPdj_DSM: --> VORPdjDiscSaveManager::DoSave\n");
}

} // namespace
