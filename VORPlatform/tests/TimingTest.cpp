// Clocks, memory counters and the test clock.
#include "VORHostTestFixture.h"
#include "VORTiming.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using TimingTest = VORHostTest;

// A handle of -1 asks for a new clock, and a valid handle restarts that clock and returns itself.
// The test walks one handle through its whole life, so the order of the calls matters: the last
// expectation relies on the release further up having freed the handle.
TEST_F(TimingTest, ClocksAreAllocatedRestartedAndReleased) {
  int a = VORResetTimes(-1);
  int b = VORResetTimes(-1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(VORResetTimes(a), a);

  VORReleaseTimes(a);
  // Marker values: the failing call must leave both outputs as they were, so 77 and 88 have to
  // survive it.
  unsigned long cpu = 77, ela = 88;
  EXPECT_EQ(VORGetTimes(a, cpu, ela), E_FAIL);
  EXPECT_EQ(cpu, 77u);
  EXPECT_EQ(ela, 88u);
  EXPECT_EQ(VORResetTimes(a), -1); // released: not a clock any more
  EXPECT_EQ(VORResetTimes(12345), -1);
  EXPECT_EQ(VORGetTimes(-1, cpu, ela), E_FAIL);
  // Releasing a handle that is no clock has to be harmless. Nothing is returned, so getting past
  // these two calls is the check.
  VORReleaseTimes(-1);
  VORReleaseTimes(12345);

  // A released handle is given out again.
  EXPECT_EQ(VORResetTimes(-1), a);
}

TEST_F(TimingTest, RealClockMeasuresWallAndCpuTime) {
  int clock = VORResetTimes(-1);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Spin on the process's own CPU clock, so that a loaded machine only makes
  // the loop take longer.
  std::clock_t start = std::clock();
  // Volatile makes each addition a real memory access, so the loop burns CPU time instead of being
  // reduced.
  volatile unsigned long spin = 0;
  // Ticks are turned into milliseconds before the comparison. With 1000000 ticks a second, 40000
  // ticks give 40 and end the loop.
  while ((std::clock() - start) * 1000 / CLOCKS_PER_SEC < 40)
    spin = spin + 1;
  unsigned long cpu = 0, ela = 0;
  ASSERT_EQ(VORGetTimes(clock, cpu, ela), S_OK);
  // The sleep of 30 ms and the spin of 40 ms should add up to about 70 ms, so 60 leaves some room
  // for rounding. The upper bound catches a wrong unit, not a slow machine.
  EXPECT_GE(ela, 60u);
  EXPECT_LT(ela, 30000u);
  EXPECT_GE(cpu, 30u); // the spinning part, with room for coarse CPU clocks
  // One thread does the work here, so CPU time should not run ahead of wall time by more than
  // clock granularity.
  EXPECT_LE(cpu, ela + 50);
  // Restarting starts again from 0.
  VORResetTimes(clock);
  ASSERT_EQ(VORGetTimes(clock, cpu, ela), S_OK);
  // The first reading was at least 60, so a value below that shows the restart took effect.
  EXPECT_LT(ela, 60u);
}

TEST_F(TimingTest, TheCoarseTickMovesForwardAndWithTheTestClockAtEveryCall) {
  long long first = VORCoarseClockTick();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  long long later = VORCoarseClockTick();
  EXPECT_GT(later, first); // 60 ms are several ticks
  EXPECT_GE(VORCoarseClockTick(), later);
  VORTestClock::Enable();
  // With the test clock on, two calls in a row must differ without any sleep between them, unlike
  // the real tick, which may repeat.
  long long fixed = VORCoarseClockTick();
  EXPECT_NE(VORCoarseClockTick(), fixed);
  VORTestClock::Disable();
}

TEST_F(TimingTest, RealMemoryCountersAreConsistent) {
  long long total = 0, resident = 0, avail = 0, virt = 0, shared = 0, peak = 0;
  int page = 0;
  ASSERT_EQ(VORGetMemoryInfo(&total, &resident, &avail, &virt, &shared, &peak, &page), S_OK);
  EXPECT_GT(total, 0);
  EXPECT_GT(resident, 0);
  EXPECT_GE(resident, shared);
  EXPECT_GE(virt, resident);
  EXPECT_GE(peak, resident);
  EXPECT_GT(page, 0);
  // Only what is asked for.
  long long second = 0, fifth = 0;
  EXPECT_EQ(VORGetMemoryInfo(nullptr, &second, nullptr, nullptr, &fifth, nullptr, nullptr), S_OK);
  // Resident minus shared is the process's own memory. The growth check below uses the same
  // difference, so that shared pages coming or going don't distort it.
  EXPECT_GT(second - fifth, 0);

  // Touching 64 MB shows in the memory in use.
  std::vector<char> block(64 << 20);
  for (size_t i = 0; i < block.size(); i += 4096)
    block[i] = 1;
  long long after = 0, afterShared = 0;
  VORGetMemoryInfo(nullptr, &after, nullptr, nullptr, &afterShared, nullptr, nullptr);
  // 64 MB were taken and 60 are demanded, which leaves 4 MB for memory given back elsewhere in the
  // meantime.
  EXPECT_GE((after - afterShared) - (second - fifth), 60ll << 20);
}

TEST_F(TimingTest, TestClockDrivesClocksAndMemory) {
  VORTestClock::Enable();
  EXPECT_TRUE(VORTestClock::IsEnabled());
  VORTestClock::SetCpuMs(100);
  VORTestClock::SetWallMs(1000);
  // The clock starts at CPU 100 and wall 1000. After the advance these stand at 125 and 1040, so
  // the readings are the differences, 25 and 40, and not the absolute values.
  int clock = VORResetTimes(-1);
  VORTestClock::Advance(25, 40);
  unsigned long cpu = 0, ela = 0;
  ASSERT_EQ(VORGetTimes(clock, cpu, ela), S_OK);
  EXPECT_EQ(cpu, 25u);
  EXPECT_EQ(ela, 40u);

  VORTestClock::SetMemoryBytes(5 << 20);
  // Shared starts at -1 so that the 0 expected below proves the call wrote it.
  long long resident = 0, shared = -1;
  VORGetMemoryInfo(nullptr, &resident, nullptr, nullptr, &shared, nullptr, nullptr);
  EXPECT_EQ(resident, 5 << 20);
  EXPECT_EQ(shared, 0);

  std::tm fixed{};
  // Years count from 1900 and months from 0, so these fields mean 31 December 1999, 23:00.
  fixed.tm_year = 99;
  fixed.tm_mday = 31;
  fixed.tm_mon = 11;
  fixed.tm_hour = 23;
  VORTestClock::SetLocalTime(fixed);
  std::tm now{};
  VORGetLocalTime(now);
  EXPECT_EQ(now.tm_year, 99);
  EXPECT_EQ(now.tm_mday, 31);
  EXPECT_EQ(now.tm_hour, 23);

  VORTestClock::Disable();
  EXPECT_FALSE(VORTestClock::IsEnabled());
  VORGetMemoryInfo(nullptr, &resident, nullptr, nullptr, &shared, nullptr, nullptr);
  // Once the test clock is off the real counter answers again, and it matching exactly 5 MB would
  // be a coincidence.
  EXPECT_NE(resident, 5 << 20);
}

TEST_F(TimingTest, PlatformUnloadForgetsTheTestClockAndTheClocks) {
  VORTestClock::Enable();
  VORTestClock::SetMemoryBytes(1234);
  std::tm fixed{};
  fixed.tm_year = 50;
  VORTestClock::SetLocalTime(fixed);
  int clock = VORResetTimes(-1);
  VORPlatformUnload();
  // Loading again is needed before the checks, which ask the fresh platform about state set before
  // the unload.
  ASSERT_EQ(VORPlatformLoad(), S_OK);
  EXPECT_FALSE(VORTestClock::IsEnabled());
  unsigned long cpu, ela;
  EXPECT_EQ(VORGetTimes(clock, cpu, ela), E_FAIL);
  std::tm now{};
  VORGetLocalTime(now);
  // Year 50 is 1950, which a real clock doesn't report, so seeing it would mean the fixed time had
  // survived.
  EXPECT_NE(now.tm_year, 50);
}

} // namespace
