// The host's trace channels: the VOR_TRACE switch, line assembly and capture.
#include "VORSystemServices.h"
#include "VORHostTestFixture.h"
#include "VORTrace.h"

#include <string>

namespace {

class TraceTest : public VORHostTest {
protected:
  void SetUp() override {
    VORHostTest::SetUp();
    VORSetEnv("VOR_TRACE", nullptr); // whatever the caller's environment says
  }
  void TearDown() override {
    // The sink points at a string local to the test body, which is already destroyed here.
    // Clearing it keeps later trace output from writing through a dangling pointer.
    VORTrace::SetCaptureSink(nullptr);
    VORHostTest::TearDown();
  }
};

TEST_F(TraceTest, SwitchNamesChannelsOrAll) {
  struct Case {
    // The null row and the empty row are separate cases: one removes the variable, the other sets
    // it to nothing, and both must leave the channel off.
    const char* value; // null: unset
    const char* channel;
    bool on;
  };
  const Case cases[] = {
      {nullptr, "VORPdi", false},
      {"", "VORPdi", false},
      {"all", "VORPdi_GR", true},
      {"VORPdi", "VORPdi", true},
      {"VORPdi", "VORPdi_GR", false}, // whole names only
      {"VORPdi_GR", "VORPdi", false},
      {"VORPdi_ULD,VORPdi_GR", "VORPdi_GR", true},
      {"VORPdi_ULD, VORPdi_GR ", "VORPdi_GR", true}, // spaces around names
      {"vorpdi_gr", "VORPdi_GR", false},             // case matters
      {",,VORPdi_GR,", "VORPdi_GR", true},
      {"ALL", "VORPdi", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    VORSetEnv("VOR_TRACE", c.value);
    // The static query and a freshly built channel are both asked, so the two ways of reading the
    // switch cannot drift apart.
    EXPECT_EQ(VORTrace::IsSwitchedOn(c.channel), c.on);
    VORTrace channel(c.channel, "test");
    EXPECT_EQ(channel.IsActive(), c.on);
  }
}

// The active flag is fixed in the constructor. Changing the variable later affects channels built
// afterwards, not those that already exist.
TEST_F(TraceTest, SwitchIsReadWhenTheChannelIsBuilt) {
  VORSetEnv("VOR_TRACE", "Early");
  VORTrace early("Early", "d");
  VORSetEnv("VOR_TRACE", nullptr);
  EXPECT_TRUE(early.IsActive());
  VORTrace late("Early", "d");
  EXPECT_FALSE(late.IsActive());
}

TEST_F(TraceTest, ChannelKeepsWhatItWasBuiltWith) {
  VORTrace channel("Name", "A description", 0, "STDERR", 1024);
  EXPECT_STREQ(channel.GetName(), "Name");
  EXPECT_STREQ(channel.GetDescription(), "A description");
  EXPECT_EQ(channel.GetMode(), 0);
  EXPECT_STREQ(channel.GetOutput(), "STDERR");
  EXPECT_EQ(channel.GetBufferSize(), 1024);
}

// A capture sink receives lines even from a channel that is not active. Text from TraPut gathers
// in the channel until TraPutLN ends the line, and the channel name is put in front once per line.
TEST_F(TraceTest, CaptureGetsWholeLinesWhateverTheSwitch) {
  std::string lines;
  VORTrace::SetCaptureSink(&lines);
  VORTrace channel("Chan", "d");
  ASSERT_FALSE(channel.IsActive());
  channel.TraPutLN(4, "--> Op");
  channel.TraPut(4, "<-- ");
  channel.TraPut(4, std::string("Op"));
  EXPECT_EQ(lines, "Chan: --> Op\n"); // the open line waits for its end
  channel.TraPutLN(4, VORUnicodeString(" FAILED."));
  // Empty and null text both still end a line, giving the prefix alone.
  channel.TraPutLN(4, "");
  channel.TraPutLN(4, static_cast<const char*>(nullptr));
  EXPECT_EQ(lines, "Chan: --> Op\nChan: <-- Op FAILED.\nChan: \nChan: \n");
}

TEST_F(TraceTest, OpenLineIsWrittenWhenFullOrWhenTheChannelGoes) {
  std::string lines;
  VORTrace::SetCaptureSink(&lines);
  {
    // The buffer size is 4. "ab" fits and waits; "cdef" brings the line to 6 characters, and it is
    // written whole rather than cut at 4.
    VORTrace channel("Small", "d", 0, "STDERR", 4);
    channel.TraPut(4, "ab");
    EXPECT_EQ(lines, "");
    channel.TraPut(4, "cdef");
    EXPECT_EQ(lines, "Small: abcdef\n");
    // "tail" has exactly 4 characters, so it fills the buffer and is written at once, and the
    // clear below removes it. Null and empty text start no new line, so the destructor has nothing
    // left to write.
    channel.TraPut(4, "tail");
    channel.TraPut(4, nullptr);
    lines.clear();
    channel.TraPut(4, "");
  }
  EXPECT_EQ(lines, "");
  {
    VORTrace channel("Chan", "d");
    // No line end follows, so it is the destructor at the end of this block that writes the text.
    channel.TraPut(4, "unfinished");
  }
  EXPECT_EQ(lines, "Chan: unfinished\n");
}

TEST_F(TraceTest, ActiveChannelWritesToStderr) {
  VORSetEnv("VOR_TRACE", "Loud");
  VORTrace loud("Loud", "d");
  VORTrace quiet("Quiet", "d");
  // Both channels were built before the capture starts; what counts is the switch as it was at
  // their construction.
  testing::internal::CaptureStderr();
  loud.TraPutLN(4, "heard");
  quiet.TraPutLN(4, "not heard");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Loud: heard\n");
}

TEST_F(TraceTest, CaptureEndsAtPlatformUnload) {
  std::string lines;
  // The sink is set before the unload and not set again, so the string staying empty shows that
  // the unload dropped it.
  VORTrace::SetCaptureSink(&lines);
  VORPlatformUnload();
  ASSERT_EQ(VORPlatformLoad(), S_OK);
  VORTrace channel("Chan", "d");
  channel.TraPutLN(4, "after");
  EXPECT_EQ(lines, "");
}

} // namespace
