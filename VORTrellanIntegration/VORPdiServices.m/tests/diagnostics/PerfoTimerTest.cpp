// Accumulating timers, the registry and scoped timers, on the test clock.
#include "VORPdiPerfoManager.h"
#include "VORTestFixture.h"
#include "VORTiming.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// An aggregate, so expected values can be written in one line in the order CPU, elapsed, starts,
// stops, memory. The defaulted comparison covers all five, and Results{} is what a timer that
// never ran returns.
struct Results {
  unsigned long cpu = 0, ela = 0, starts = 0, stops = 0;
  long memory = 0;
  bool operator==(const Results&) const = default;
};

// Not a passive look: GetResults closes a running timer. Tests that care about the depth check
// GetDepth before calling this.
Results Read(VORPdiPerfo* timer) {
  Results r;
  timer->GetResults(r.cpu, r.ela, r.starts, r.stops, r.memory);
  return r;
}

using listItem = VORPdiPerfoManager::listItem;

// For lists whose payloads are C strings; a null head gives an empty vector. In the lists of lists
// the payloads are list heads, so they must not be passed here.
std::vector<std::string> Strings(const listItem* head) {
  std::vector<std::string> out;
  for (; head; head = head->next)
    out.push_back(static_cast<const char*>(head->payload));
  return out;
}

int Length(const listItem* head) {
  int n = 0;
  for (; head; head = head->next)
    ++n;
  return n;
}

class PerfoTimerTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    VORTestClock::Enable();
  }
  // Advances the clock and sets memory in use (in kilobytes).
  static void Tick(unsigned long cpu, unsigned long ela, long long memoryKo) {
    VORTestClock::Advance(cpu, ela);
    VORTestClock::SetMemoryBytes(memoryKo * 1024);
  }
};

TEST_F(PerfoTimerTest, MeasuresCpuElapsedAndMemoryBetweenStartAndStop) {
  VORPdiPerfo timer;
  // The handle is -1 until the first start. It stays set after a stop and returns to -1 on reset.
  EXPECT_EQ(timer.GetClockHandle(), -1);
  EXPECT_EQ(Read(&timer), Results{});

  Tick(5, 5, 100);
  timer.StartMeasure();
  Tick(30, 50, 160);
  timer.StopMeasure();
  Tick(1000, 1000, 200); // not measured
  timer.StartMeasure();
  Tick(10, 20, 40); // frees more than it allocates
  timer.StopMeasure();

  // The gap of 1000 ms between the two runs is left out: CPU 30 + 10, elapsed 50 + 20. Memory is
  // the sum of two differences, 160 - 100 = 60 and 40 - 200 = -160, which makes -100.
  EXPECT_EQ(Read(&timer), (Results{40, 70, 2, 2, 60 - 160}));
  EXPECT_NE(timer.GetClockHandle(), -1);

  timer.ResetMeasure();
  EXPECT_EQ(timer.GetClockHandle(), -1);
  EXPECT_EQ(Read(&timer), Results{});
}

TEST_F(PerfoTimerTest, MemoryGrowthCanBeNegative) {
  VORPdiPerfo timer;
  Tick(0, 0, 5000);
  timer.StartMeasure();
  Tick(1, 1, 1000);
  timer.StopMeasure();
  EXPECT_EQ(Read(&timer).memory, -4000);
}

TEST_F(PerfoTimerTest, MemoryIsTakenInWholeKilobytes) {
  // One byte short of 4 kilobytes, so rounding to the nearest would give 4.
  VORTestClock::SetMemoryBytes(1024 * 3 + 1023);
  EXPECT_EQ(VORPdiPerfo::MemoryInUseKo(), 3);
}

TEST_F(PerfoTimerTest, NestedStartsMeasureOnceFromTheOuterStart) {
  VORPdiPerfo timer;
  timer.StartMeasure();
  Tick(10, 10, 0);
  timer.StartMeasure(); // nested: the clock keeps running
  EXPECT_EQ(timer.GetDepth(), 2);
  Tick(20, 20, 0);
  timer.StopMeasure();
  EXPECT_EQ(timer.GetDepth(), 1);
  Tick(30, 30, 0);
  timer.StopMeasure();
  EXPECT_EQ(timer.GetDepth(), 0);
  // Time runs from the first start to the last stop, 10 + 20 + 30 = 60. Timing the inner pair
  // separately would count its 20 ms twice.
  EXPECT_EQ(Read(&timer), (Results{60, 60, 2, 2, 0}));
}

TEST_F(PerfoTimerTest, UnmatchedStopIsOnlyCounted) {
  VORPdiPerfo timer;
  Tick(10, 10, 7);
  // The depth must stay at 0 rather than go negative, or the next start would not be taken as an
  // outer one.
  timer.StopMeasure();
  EXPECT_EQ(timer.GetDepth(), 0);
  EXPECT_EQ(Read(&timer), (Results{0, 0, 0, 1, 0}));
}

TEST_F(PerfoTimerTest, ReadingARunningTimerClosesIt) {
  VORPdiPerfo timer;
  timer.StartMeasure();
  timer.StartMeasure();
  Tick(12, 15, 3);
  // Reading ends both open starts at once, yet no stop is counted: the stop figure covers
  // StopMeasure calls alone.
  EXPECT_EQ(Read(&timer), (Results{12, 15, 2, 0, 3}));
  EXPECT_EQ(timer.GetDepth(), 0);
  Tick(100, 100, 100);
  timer.StopMeasure(); // counted, adds no time
  EXPECT_EQ(Read(&timer), (Results{12, 15, 2, 1, 3}));
}

TEST_F(PerfoTimerTest, RealClockCountsForward) {
  VORTestClock::Disable();
  VORPdiPerfo timer;
  timer.StartMeasure();
  // Volatile keeps the optimizer from removing the loop, so there is real work between start and
  // stop.
  volatile double sink = 0;
  for (int i = 0; i < 2000000; ++i)
    sink = sink + i * 0.5;
  timer.StopMeasure();
  Results r = Read(&timer);
  EXPECT_EQ(r.starts, 1u);
  // The results are unsigned, so a clock running backwards would show up as a huge number. The
  // one-minute bound catches that without depending on the speed of the machine.
  EXPECT_LT(r.cpu, 60000u);
  EXPECT_LT(r.ela, 60000u);
}

TEST_F(PerfoTimerTest, MeasurementOffCreatesNothingAndCountsNoError) {
  EXPECT_EQ(VORPdiPerfoManager::IsPerfoMeasureAllowed(), 0);
  // A null timer is the normal answer while measuring is off, so it is not an error. The scoped
  // timer in the next line has to cope with it as well.
  EXPECT_EQ(VORPdiPerfoManager::GetPerfoTimer("Cat", "Name"), nullptr);
  { VORPdiPerfoInstance scoped("Cat", "Name"); }
  EXPECT_EQ(VORPdiPerfoManager::GetCategoryList(), nullptr);
  EXPECT_EQ(VORPdiPerfoManager::GetNbGetPerfoTimerErrors(), 0);
}

TEST_F(PerfoTimerTest, RegistryKeepsOnePairOnceNewestFirstWithExactNames) {
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  // Four distinct pairs: case matters in both the category and the name. Asking for a known pair
  // again returns the same timer and does not move it in the lists.
  VORPdiPerfo* a1 = VORPdiPerfoManager::GetPerfoTimer("Items", "GetUUID");
  VORPdiPerfo* a2 = VORPdiPerfoManager::GetPerfoTimer("Items", "GetFileType");
  VORPdiPerfo* b1 = VORPdiPerfoManager::GetPerfoTimer("items", "GetUUID");
  VORPdiPerfo* a3 = VORPdiPerfoManager::GetPerfoTimer("Items", "getuuid");
  ASSERT_TRUE(a1 && a2 && b1 && a3);
  EXPECT_EQ(VORPdiPerfoManager::GetPerfoTimer("Items", "GetUUID"), a1);
  EXPECT_EQ(VORPdiPerfoManager::GetPerfoTimer("items", "GetUUID"), b1);
  EXPECT_NE(a1, b1);
  EXPECT_NE(a1, a3);

  EXPECT_EQ(Strings(VORPdiPerfoManager::GetCategoryList()),
            (std::vector<std::string>{"items", "Items", "TOTAL"}));
  // The three lists run in parallel: the category at one position belongs to the name list and the
  // timer list at the same position. TOTAL, created by Start, is the third entry.
  const listItem* names = VORPdiPerfoManager::GetDescriptionListofList();
  const listItem* timers = VORPdiPerfoManager::GetTimerListofList();
  ASSERT_EQ(Length(names), 3);
  ASSERT_EQ(Length(timers), 3);
  // Second category ("Items"): names and timers in step, newest first.
  const auto* itemsNames = static_cast<const listItem*>(names->next->payload);
  const auto* itemsTimers = static_cast<const listItem*>(timers->next->payload);
  EXPECT_EQ(Strings(itemsNames), (std::vector<std::string>{"getuuid", "GetFileType", "GetUUID"}));
  std::vector<VORPdiPerfo*> order;
  for (const listItem* t = itemsTimers; t; t = t->next)
    order.push_back(static_cast<VORPdiPerfo*>(t->payload));
  EXPECT_EQ(order, (std::vector<VORPdiPerfo*>{a3, a2, a1}));
}

TEST_F(PerfoTimerTest, RegistryOwnsCopiesOfTheStrings) {
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  std::string category = "Cat";
  std::string name = "Op";
  VORPdiPerfo* timer = VORPdiPerfoManager::GetPerfoTimer(category.c_str(), name.c_str());
  // Overwrites the caller's strings. If the registry had kept their pointers, the lookup below
  // would no longer find "Cat" and "Op".
  category = "XXX";
  name = "YY";
  EXPECT_EQ(VORPdiPerfoManager::GetPerfoTimer("Cat", "Op"), timer);
}

TEST_F(PerfoTimerTest, NullNamesGiveNoTimerAndCountAnError) {
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  EXPECT_EQ(VORPdiPerfoManager::GetPerfoTimer(nullptr, "Op"), nullptr);
  EXPECT_EQ(VORPdiPerfoManager::GetPerfoTimer("Cat", nullptr), nullptr);
  {
    // Makes the third error: the scoped timer asks for its timer the same way as the two direct
    // calls above.
    VORPdiPerfoInstance inert(nullptr, nullptr); // the operation runs on, unmeasured
  }
  EXPECT_EQ(VORPdiPerfoManager::GetNbGetPerfoTimerErrors(), 3);
}

TEST_F(PerfoTimerTest, ScopedTimersCountRecursionOnceInTime) {
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  {
    VORPdiPerfoInstance outer("Structure", "GetChildren");
    Tick(10, 10, 0);
    {
      VORPdiPerfoInstance inner("Structure", "GetChildren");
      Tick(5, 5, 0);
    }
    Tick(1, 1, 0);
  }
  VORPdiPerfo* timer = VORPdiPerfoManager::GetPerfoTimer("Structure", "GetChildren");
  // Both scopes share one timer, so the inner 5 ms are part of the outer run: 10 + 5 + 1 = 16, not
  // 21. The two calls are still counted.
  EXPECT_EQ(Read(timer), (Results{16, 16, 2, 2, 0}));
}

TEST_F(PerfoTimerTest, StartClearsEverythingAndRunsTheTotalTimer) {
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  VORPdiPerfoManager::GetPerfoTimer("Old", "Timer");
  VORPdiPerfoManager::GetPerfoTimer(nullptr, nullptr);
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  EXPECT_EQ(VORPdiPerfoManager::IsPerfoMeasureAllowed(), 1);
  EXPECT_EQ(VORPdiPerfoManager::GetNbGetPerfoTimerErrors(), 0);
  EXPECT_EQ(Strings(VORPdiPerfoManager::GetCategoryList()), std::vector<std::string>{"TOTAL"});
  // Finds the timer that Start created and started, so both strings must match exactly; another
  // spelling would create a new timer with depth 0.
  VORPdiPerfo* total = VORPdiPerfoManager::GetPerfoTimer("TOTAL", "*** Whole Operation ***");
  ASSERT_NE(total, nullptr);
  // Checked through the depth because reading the results here would close the total, and the 40
  // and 90 ms below would be lost.
  EXPECT_EQ(total->GetDepth(), 1);

  // A pair of the cleared registry is a new timer in it.
  VORPdiPerfo* again = VORPdiPerfoManager::GetPerfoTimer("Old", "Timer");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Read(again), Results{});
  EXPECT_EQ(Strings(VORPdiPerfoManager::GetCategoryList()),
            (std::vector<std::string>{"Old", "TOTAL"}));

  Tick(40, 90, 0);
  EXPECT_EQ(VORPdiPerfoManager::Stop(), S_OK);
  EXPECT_EQ(VORPdiPerfoManager::IsPerfoMeasureAllowed(), 0);
  // The results survive the stop.
  EXPECT_EQ(VORPdiPerfoManager::GetCategoryList() != nullptr, true);
  EXPECT_EQ(Read(total), (Results{40, 90, 1, 1, 0}));
}

TEST_F(PerfoTimerTest, StopWithoutStartFails) {
  EXPECT_EQ(VORPdiPerfoManager::Stop(), E_FAIL);
  EXPECT_EQ(VORPdiPerfoManager::IsPerfoMeasureAllowed(), 0);
  EXPECT_EQ(VORPdiPerfoManager::GetCategoryList(), nullptr);
}

TEST_F(PerfoTimerTest, ResetAllEmptiesTheRegistryInEitherState) {
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  VORPdiPerfoManager::GetPerfoTimer("A", "x");
  // Clears the registry but leaves measuring on, unlike Stop, which does the opposite.
  VORPdiPerfoManager::ResetAll();
  EXPECT_EQ(VORPdiPerfoManager::GetCategoryList(), nullptr);
  EXPECT_EQ(VORPdiPerfoManager::GetDescriptionListofList(), nullptr);
  EXPECT_EQ(VORPdiPerfoManager::GetTimerListofList(), nullptr);
  EXPECT_EQ(VORPdiPerfoManager::GetMaxStringLength(), 0);
  // Still measuring: new timers can be had.
  EXPECT_NE(VORPdiPerfoManager::GetPerfoTimer("A", "x"), nullptr);
  // The total went with the reset; stopping gets a new one (never started).
  EXPECT_EQ(VORPdiPerfoManager::Stop(), S_OK);
  VORPdiPerfoManager::ResetAll();
  EXPECT_EQ(VORPdiPerfoManager::GetCategoryList(), nullptr);
}

// A scoped timer still open across a reset must not touch the destroyed
// timer, and must not stop the new timer that took its place.
TEST_F(PerfoTimerTest, ScopedTimerOpenAcrossResetLeavesTheNewTimersAlone) {
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  VORPdiPerfo* replacement = nullptr;
  {
    // Two scopes on the same timer, so both destructors must recognise that it has gone. A check
    // that works for just the first would let the second through.
    VORPdiPerfoInstance open("Session", "Unload");
    VORPdiPerfoInstance openToo("Session", "Unload");
    VORPdiPerfoManager::ResetAll();
    replacement = VORPdiPerfoManager::GetPerfoTimer("Session", "Unload");
    ASSERT_NE(replacement, nullptr);
    replacement->StartMeasure();
    ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK); // Start resets too
    // Fetched again because Start has destroyed the timer of the first reset. This one is started
    // once, by hand, and is the one the two destructors must leave alone.
    replacement = VORPdiPerfoManager::GetPerfoTimer("Session", "Unload");
    replacement->StartMeasure();
  }
  // A stray stop from either scope would bring the depth to 0 and the stop count above 0. The
  // depth is checked first, since reading the results closes the timer.
  EXPECT_EQ(replacement->GetDepth(), 1);
  EXPECT_EQ(Read(replacement).stops, 0u);
}

TEST_F(PerfoTimerTest, UnloadDestroysTheManagerAndItsTimers) {
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  ASSERT_NE(VORPdiPerfoManager::GetInstance(), nullptr);
  // Outlives the unload on purpose: its destructor runs at the end of the test, when its timer is
  // gone and a new manager is in place.
  VORPdiPerfoInstance open("Cat", "Open");
  VORPdiServicesUnload();
  // With no manager the static calls still answer, with null or 0, so callers need not test for an
  // instance first.
  EXPECT_EQ(VORPdiPerfoManager::GetInstance(), nullptr);
  EXPECT_EQ(VORPdiPerfoManager::GetCategoryList(), nullptr);
  EXPECT_EQ(VORPdiPerfoManager::IsPerfoMeasureAllowed(), 0);
  // Brings the manager back for tests that run later in the same process.
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  EXPECT_NE(VORPdiPerfoManager::GetInstance(), nullptr);
}

} // namespace
