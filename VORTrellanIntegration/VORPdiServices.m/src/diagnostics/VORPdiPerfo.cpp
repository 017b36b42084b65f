#include "VORPdiPerfoManager.h"

#include "VORTiming.h"

VORPdiPerfo::~VORPdiPerfo() {
  if (_clock != -1) VORReleaseTimes(_clock);
}

std::int64_t VORPdiPerfo::MemoryInUseKo() {
  long long resident = 0;
  long long shared = 0;
  VORGetMemoryInfo(nullptr, &resident, nullptr, nullptr, &shared, nullptr, nullptr);
  return static_cast<std::int64_t>(resident - shared) / 1024;
}

namespace {
// The memory in use as the timers read it. Reading it costs a file read, so
// a reading serves until the coarse clock ticks (a few milliseconds): a walk
// starts thousands of timers in that time.
std::int64_t RecentMemoryInUseKo() {
  static long long readAt = 0;
  static std::int64_t kilobytes = 0;
  static bool known = false;
  long long tick = VORCoarseClockTick();
  if (!known || tick != readAt) {
    kilobytes = VORPdiPerfo::MemoryInUseKo();
    readAt = tick;
    known = true;
  }
  return kilobytes;
}
} // namespace

void VORPdiPerfo::StartMeasure() {
  ++_nbStart;
  if (_depth > 0) {
    ++_depth;
    return;
  }
  _depth = 0;
  _clock = VORResetTimes(_clock);
  _memoryAtStart = RecentMemoryInUseKo();
  ++_depth;
}

void VORPdiPerfo::CloseLevel() {
  --_depth;
  if (_depth > 0) return;
  if (_clock != -1) {
    unsigned long cpu = 0;
    unsigned long elapsed = 0;
    VORGetTimes(_clock, cpu, elapsed);
    _cpuTime += static_cast<std::uint32_t>(cpu);
    _elapsedTime += static_cast<std::uint32_t>(elapsed);
  }
  _memoryAtStop = RecentMemoryInUseKo();
  // 32-bit arithmetic, wrapping like the counters it feeds.
  _memoryGrowth = static_cast<std::int32_t>(static_cast<std::uint32_t>(_memoryGrowth) +
                                            static_cast<std::uint32_t>(_memoryAtStop) -
                                            static_cast<std::uint32_t>(_memoryAtStart));
  _memoryAtStart = 0;
  _memoryAtStop = 0;
}

void VORPdiPerfo::StopMeasure() {
  ++_nbStop;
  if (_depth <= 0) return;
  CloseLevel();
}

void VORPdiPerfo::ResetMeasure() {
  if (_clock != -1) {
    VORReleaseTimes(_clock);
    _clock = -1;
  }
  _cpuTime = 0;
  _elapsedTime = 0;
  _nbStart = 0;
  _nbStop = 0;
  _depth = 0;
  _memoryGrowth = 0;
  _memoryAtStart = 0;
  _memoryAtStop = 0;
}

void VORPdiPerfo::GetResults(unsigned long& cpuMs, unsigned long& elapsedMs, unsigned long& nbStart,
                             unsigned long& nbStop, long& memoryKo) {
  while (_depth > 0)
    CloseLevel();
  cpuMs = _cpuTime;
  elapsedMs = _elapsedTime;
  nbStart = _nbStart;
  nbStop = _nbStop;
  memoryKo = _memoryGrowth;
}
