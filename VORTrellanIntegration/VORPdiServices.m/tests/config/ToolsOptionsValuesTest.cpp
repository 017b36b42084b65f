/*
 * Checks four static accessors, each of which returns one integer setting, or E_FAIL when the
 * setting cannot be had. A value set in code takes precedence over the settings file named by an
 * environment variable, and a setting found in neither is 0. The tests run over one table that
 * pairs each accessor with its setting, and they also count outstanding references to see that the
 * settings controller is released after success and failure. The last test is separate and covers
 * setting the times of a file.
 */
#include "VORPdiToolsOptionsValues.h"
#include "VORPdiTrellanSettings.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORTiming.h"
#include "VORTrace.h"

#include <string>

namespace {

using Options = VORPdiToolsOptionsValues;
using Settings = VORPdiTrellanSettings;

struct Accessor {
  int (*call)();
  const char* setting;
  // The name expected in the trace when this getter fails.
  const char* getter;
};
const Accessor kAccessors[] = {
    {&Options::AllowCheckOutOfNonLatestRevision, Settings::kCheckOutNonLatest,
     "GetCheckOutNonLatest"},
    {&Options::UseForceDisplayDlgBoxOnNewDocument, Settings::kChooseProject, "GetChooseProject"},
    {&Options::LUMLinksLoadContext, Settings::kLoadContext, "GetLoadContext"},
    {&Options::QuantityIsActiveOnly, Settings::kQuantityIsActiveOnly, "GetQuantityIsActiveOnly"},
};

class ToolsOptionsValuesTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    // A settings file named in the environment of the test run would otherwise supply values where
    // the tests expect the default of 0.
    VORSetEnv("VOR_TRELLAN_SETTINGS_FILE", nullptr);
    VORTrace::SetCaptureSink(&_traces);
  }
  void TearDown() override {
    VORTrace::SetCaptureSink(nullptr);
    VORTest::TearDown();
  }
  std::string _traces;
};

TEST_F(ToolsOptionsValuesTest, EachAccessorReadsItsOwnSettingOnEveryCall) {
  for (const Accessor& a : kAccessors)
    EXPECT_EQ(a.call(), 0) << a.setting << " defaults to off";
  // One setting at a time is switched on and all four accessors are read, so an accessor wired to
  // the wrong setting shows up. Rows are told apart by their address in the table.
  for (const Accessor& a : kAccessors) {
    ASSERT_EQ(Settings::SetValue(a.setting, 1), S_OK);
    for (const Accessor& other : kAccessors)
      EXPECT_EQ(other.call(), &other == &a ? 1 : 0)
          << a.setting << " on, reading " << other.setting;
    ASSERT_EQ(Settings::SetValue(a.setting, 0), S_OK);
    EXPECT_EQ(a.call(), 0) << "nothing is kept between calls";
  }
  EXPECT_EQ(Settings::OutstandingReferences(), 0u) << "the controller is released";
  EXPECT_EQ(_traces, "");
}

TEST_F(ToolsOptionsValuesTest, ValuesComeFromTheSettingsFile) {
  // Mixes line ends and puts blanks around one =. Other=abc is not an integer, yet the reads below
  // succeed, so a bad value under another name does them no harm.
  auto file = WriteFile("settings.ini", "; tools options\n"
                                        "[Trellan]\n"
                                        "CheckOutNonLatest = 1\r\n"
                                        "LoadContext=2\n"
                                        "LoadContext=3\n"
                                        "Other=abc\n");
  VORSetEnv("VOR_TRELLAN_SETTINGS_FILE", file.c_str());
  EXPECT_EQ(Options::AllowCheckOutOfNonLatestRevision(), 1);
  EXPECT_EQ(Options::LUMLinksLoadContext(), 3) << "the last line wins";
  EXPECT_EQ(Options::UseForceDisplayDlgBoxOnNewDocument(), 0) << "not in the file";
  // Zero is also the default, but once set it hides the 3 in the file: a value set to 0 is not the
  // same as one never set.
  Settings::SetValue(Settings::kLoadContext, 0);
  EXPECT_EQ(Options::LUMLinksLoadContext(), 0) << "a value set overrides the file";

  // This text has no section header and its keys are still found. The bad first line fails its own
  // setting only.
  WriteFile("settings.ini", "QuantityIsActiveOnly=yes\nChooseProject=1\n");
  EXPECT_EQ(Options::QuantityIsActiveOnly(), E_FAIL) << "not an integer";
  EXPECT_EQ(Options::UseForceDisplayDlgBoxOnNewDocument(), 1) << "the file is read again";
  std::string problem;
  int value = -1;
  EXPECT_EQ(Settings::Read(Settings::kQuantityIsActiveOnly, value, &problem), E_FAIL);
  EXPECT_EQ(problem, file.string() + ":1: the value of QuantityIsActiveOnly is not an integer");
  EXPECT_EQ(value, -1);

  VORSetEnv("VOR_TRELLAN_SETTINGS_FILE", (file.string() + ".missing").c_str());
  // LoadContext is left out because the value set above answers for it without the file.
  for (const Accessor& a : kAccessors)
    if (a.setting != Settings::kLoadContext) {
      EXPECT_EQ(a.call(), E_FAIL) << a.setting;
    }
}

TEST_F(ToolsOptionsValuesTest, AFailingGetterIsTracedAndAnswersFailure) {
  for (const Accessor& a : kAccessors) {
    _traces.clear();
    // Set to 1 so that the read after the failure is lifted returns the stored value and cannot be
    // mistaken for the default.
    Settings::SetValue(a.setting, 1);
    ASSERT_EQ(Settings::SetFailing(a.setting, true), S_OK);
    EXPECT_EQ(a.call(), E_FAIL) << a.setting;
    EXPECT_EQ(_traces,
              std::string("VORPdi_LUMError: VORPdiToolsOptionsValues: ") + a.getter + " failed\n");
    Settings::SetFailing(a.setting, false);
    EXPECT_EQ(a.call(), 1) << a.setting;
  }
  EXPECT_EQ(Settings::OutstandingReferences(), 0u) << "released after failures too";
}

TEST_F(ToolsOptionsValuesTest, WithoutTheSettingsModuleEveryAccessorFailsSilently) {
  Settings::SetValue(Settings::kLoadContext, 1);
  Settings::SetModuleAvailable(false);
  for (const Accessor& a : kAccessors)
    EXPECT_EQ(a.call(), E_FAIL) << a.setting;
  // Unlike a failing getter, a missing module leaves no trace.
  EXPECT_EQ(_traces, "");
  // Starts as a non-null pointer, so the check below proves that the failing call resets it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(GetVORPdiTrellanSettingCtrl(IID_VORIPdiTrellanSettingAtt, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  Settings::SetModuleAvailable(true);
  EXPECT_EQ(GetVORPdiTrellanSettingCtrl(VORBaseUnknown::IID(), &out), E_NOINTERFACE);
  // The value set before the module was taken away is still there once it is back.
  EXPECT_EQ(Options::LUMLinksLoadContext(), 1);
}

TEST_F(ToolsOptionsValuesTest, TouchSetsBothTimesToNow) {
  std::tm date{};
  // Years count from 1900 and months from 0, so this is noon on 15 June 2021 local time. The -1
  // lets mktime work out whether daylight saving applies.
  date.tm_year = 2021 - 1900;
  date.tm_mon = 5;
  date.tm_mday = 15;
  date.tm_hour = 12;
  date.tm_isdst = -1;
  // mktime normalizes the structure it is given, so it works on a copy and the clock gets the
  // original.
  std::tm copy = date;
  std::time_t expected = std::mktime(&copy);
  VORTestClock::SetLocalTime(date);

  VORUnicodeString path = WriteFile("touched.vorpart", "{}").string();
  // Gives the file an old time first, so that the expected one can only come from the touch.
  ASSERT_EQ(VORSetFileTime(path, 1000), S_OK);
  EXPECT_EQ(VORPdiTouch(path), S_OK);
  VORFileStatus status;
  ASSERT_EQ(VORFileStat(path, &status), S_OK);
  EXPECT_EQ(status.modified, expected);
  EXPECT_EQ(status.accessed, expected);

  VORUnicodeString missing = (Workspace() / "missing.vorpart").string();
  EXPECT_EQ(VORPdiTouch(missing), E_FAIL);
  EXPECT_FALSE(VORFileExists(missing)) << "touch does not create files";
}

} // namespace
