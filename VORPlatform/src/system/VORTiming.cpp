#include "VORTiming.h"

#include "VORLoadHooks.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Clock {
  bool used = false;
  unsigned long long cpuStartMs = 0;
  unsigned long long wallStartMs = 0;
};

struct TestClock {
  bool enabled = false;
  unsigned long cpuMs = 0;
  unsigned long wallMs = 0;
  long long memoryBytes = 0;
  std::optional<std::tm> localTime;
};

std::vector<Clock>& Clocks() {
  static std::vector<Clock> clocks;
  return clocks;
}

TestClock& Fixed() {
  static TestClock fixed;
  return fixed;
}

void Unload() {
  Clocks().clear();
  Clocks().shrink_to_fit();
  Fixed() = TestClock();
}
VORPlatformHook hook(15, "timing", nullptr, &Unload);

unsigned long long ReadMs(clockid_t id) {
  timespec ts{};
  if (clock_gettime(id, &ts) != 0) return 0;
  return static_cast<unsigned long long>(ts.tv_sec) * 1000ull +
         static_cast<unsigned long long>(ts.tv_nsec) / 1000000ull;
}

long long CoarseTick() {
  timespec ts{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0) return -1;
  return static_cast<long long>(ts.tv_sec) * 1000000000ll + ts.tv_nsec;
}

unsigned long long CpuNowMs() {
  if (Fixed().enabled) return Fixed().cpuMs;
  // The last reading serves until the coarse clock ticks.
  static long long readAt = -2;
  static unsigned long long cpuMs = 0;
  long long tick = CoarseTick();
  if (tick != readAt || tick == -1) {
    cpuMs = ReadMs(CLOCK_PROCESS_CPUTIME_ID);
    readAt = tick;
  }
  return cpuMs;
}

unsigned long long WallNowMs() {
  if (Fixed().enabled) return Fixed().wallMs;
  return ReadMs(CLOCK_MONOTONIC);
}

Clock* Find(int handle) {
  auto& clocks = Clocks();
  if (handle < 0 || handle >= static_cast<int>(clocks.size()) || !clocks[handle].used)
    return nullptr;
  return &clocks[handle];
}

void Restart(Clock& clock) {
  clock.cpuStartMs = CpuNowMs();
  clock.wallStartMs = WallNowMs();
}

// Lines of /proc/meminfo are "Name:   value kB".
long long MemInfoBytes(const char* name) {
  std::FILE* file = std::fopen("/proc/meminfo", "r");
  if (!file) return 0;
  char key[64];
  long long kb = 0;
  long long result = 0;
  while (std::fscanf(file, "%63s %lld%*[^\n]", key, &kb) == 2) {
    std::string_view k(key);
    if (k.size() > 1 && k.substr(0, k.size() - 1) == name) {
      result = kb * 1024;
      break;
    }
  }
  std::fclose(file);
  return result;
}

} // namespace

int VORResetTimes(int handle) {
  if (handle == -1) {
    auto& clocks = Clocks();
    int free = -1;
    for (int i = 0; i < static_cast<int>(clocks.size()); ++i)
      if (!clocks[i].used) {
        free = i;
        break;
      }
    if (free < 0) {
      clocks.emplace_back();
      free = static_cast<int>(clocks.size()) - 1;
    }
    clocks[free].used = true;
    Restart(clocks[free]);
    return free;
  }
  Clock* clock = Find(handle);
  if (!clock) return -1;
  Restart(*clock);
  return handle;
}

HRESULT VORGetTimes(int handle, unsigned long& cpuMs, unsigned long& elapsedMs) {
  Clock* clock = Find(handle);
  if (!clock) return E_FAIL;
  cpuMs = static_cast<unsigned long>(CpuNowMs() - clock->cpuStartMs);
  elapsedMs = static_cast<unsigned long>(WallNowMs() - clock->wallStartMs);
  return S_OK;
}

long long VORCoarseClockTick() {
  static long long calls = 0;
  if (Fixed().enabled) return ++calls;
  long long tick = CoarseTick();
  return tick == -1 ? ++calls : tick;
}

void VORReleaseTimes(int handle) {
  if (Clock* clock = Find(handle)) *clock = Clock();
}

HRESULT VORGetMemoryInfo(long long* totalPhysical, long long* processResident,
                         long long* availPhysical, long long* processVirtual,
                         long long* processShared, long long* peakResident, int* pageSize) {
  long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) page = 4096;
  long long values[6] = {};
  HRESULT hr = S_OK;
  if (Fixed().enabled) {
    values[1] = Fixed().memoryBytes;
    values[5] = Fixed().memoryBytes;
  } else {
    if (totalPhysical) {
      long pages = sysconf(_SC_PHYS_PAGES);
      values[0] = pages > 0 ? static_cast<long long>(pages) * page : 0;
    }
    if (availPhysical) values[2] = MemInfoBytes("MemAvailable");
    if (processResident || processVirtual || processShared || peakResident) {
      // statm: size resident shared text lib data dt, in pages.
      long long size = 0, resident = 0, shared = 0;
      std::FILE* file = std::fopen("/proc/self/statm", "r");
      if (file && std::fscanf(file, "%lld %lld %lld", &size, &resident, &shared) == 3) {
        values[3] = size * page;
        values[1] = resident * page;
        values[4] = shared * page;
      } else {
        hr = E_FAIL;
      }
      if (file) std::fclose(file);
    }
    if (peakResident) {
      rusage usage{};
      if (getrusage(RUSAGE_SELF, &usage) == 0)
        values[5] = static_cast<long long>(usage.ru_maxrss) * 1024;
      // The kernel updates its high-water mark lazily.
      if (values[5] < values[1]) values[5] = values[1];
    }
  }
  if (totalPhysical) *totalPhysical = values[0];
  if (processResident) *processResident = values[1];
  if (availPhysical) *availPhysical = values[2];
  if (processVirtual) *processVirtual = values[3];
  if (processShared) *processShared = values[4];
  if (peakResident) *peakResident = values[5];
  if (pageSize) *pageSize = static_cast<int>(page);
  return hr;
}

void VORGetLocalTime(std::tm& local) {
  if (Fixed().localTime) {
    local = *Fixed().localTime;
    return;
  }
  std::time_t now = std::time(nullptr);
  local = std::tm{};
  localtime_r(&now, &local);
}

void VORTestClock::Enable() {
  std::optional<std::tm> localTime = Fixed().localTime;
  Fixed() = TestClock();
  Fixed().enabled = true;
  Fixed().localTime = localTime;
}

void VORTestClock::Disable() {
  std::optional<std::tm> localTime = Fixed().localTime;
  Fixed() = TestClock();
  Fixed().localTime = localTime;
}

bool VORTestClock::IsEnabled() {
  return Fixed().enabled;
}
void VORTestClock::SetCpuMs(unsigned long cpuMs) {
  Fixed().cpuMs = cpuMs;
}
void VORTestClock::SetWallMs(unsigned long wallMs) {
  Fixed().wallMs = wallMs;
}
void VORTestClock::Advance(unsigned long cpuMs, unsigned long wallMs) {
  Fixed().cpuMs += cpuMs;
  Fixed().wallMs += wallMs;
}
void VORTestClock::SetMemoryBytes(long long bytes) {
  Fixed().memoryBytes = bytes;
}
void VORTestClock::SetLocalTime(const std::tm& local) {
  Fixed().localTime = local;
}
