// The host's timing and memory counters.
//
// Clocks are small handles: VORResetTimes(-1) allocates one and starts it,
// VORResetTimes(handle) restarts it, VORGetTimes reads the CPU and wall-clock
// milliseconds since its last reset, VORReleaseTimes frees it. Clocks are
// read at every start and stop of a performance timer, thousands of times in
// one structure walk: the wall clock is read as it is, while the process's
// CPU clock (a system call) is read again only when the system's coarse
// clock has ticked since the last reading, so CPU milliseconds are those of
// the last tick (a few milliseconds at most).
//
// Tests drive the counters with fixed values through VORTestClock: once it is
// enabled, clocks read its CPU and wall milliseconds instead of the process's,
// memory in use is its byte count and the local time is its date. It is
// switched off and cleared at platform unload.
#pragma once

#include "VORExport.h"

#include "VORResult.h"

#include <ctime>

// Allocates and starts a clock when handle is -1, else restarts that clock.
// Answers the handle, or -1 when no clock can be had (an unknown handle).
VOR_EXPORT int VORResetTimes(int handle);
// CPU and wall-clock milliseconds since the clock's last reset. 0, or E_FAIL
// (outs left alone) for an unknown handle.
VOR_EXPORT HRESULT VORGetTimes(int handle, unsigned long& cpuMs, unsigned long& elapsedMs);
// Frees a clock; unknown handles are ignored.
VOR_EXPORT void VORReleaseTimes(int handle);
// A count that moves on at every tick of the system's coarse clock (a few
// milliseconds), cheap to read: callers that read costly counters often
// keep a reading until it moves. With the test clock on it moves at every
// call.
VOR_EXPORT long long VORCoarseClockTick();

// Memory counters, in bytes; any pointer may be null when its value is not
// wanted:
//   1 totalPhysical   physical memory of the machine
//   2 processResident memory of the process held in physical memory
//   3 availPhysical   physical memory still available
//   4 processVirtual  virtual size of the process
//   5 processShared   part of processResident shared with other processes
//                     (mapped files, libraries)
//   6 peakResident    the largest processResident so far
//   7 pageSize        size of a memory page (int)
// Memory in use by the process is processResident - processShared. 0, or
// E_FAIL when the counters cannot be read (outs then 0).
VOR_EXPORT HRESULT VORGetMemoryInfo(long long* totalPhysical, long long* processResident,
                                    long long* availPhysical, long long* processVirtual,
                                    long long* processShared, long long* peakResident,
                                    int* pageSize);

// The current local time (from the test clock's date when it has one).
VOR_EXPORT void VORGetLocalTime(std::tm& local);

// Fixed counters for tests.
class VOR_EXPORT VORTestClock {
public:
  // Switches every clock to the fixed values, starting at 0 ms, 0 bytes.
  static void Enable();
  // Back to the process's real counters (values forgotten).
  static void Disable();
  static bool IsEnabled();

  // The "now" that clocks read: a clock reset at cpu c0 / wall w0 and read
  // at c1 / w1 answers c1 - c0 and w1 - w0.
  static void SetCpuMs(unsigned long cpuMs);
  static void SetWallMs(unsigned long wallMs);
  static void Advance(unsigned long cpuMs, unsigned long wallMs);
  // Memory in use: processResident answers it and processShared 0.
  static void SetMemoryBytes(long long bytes);
  // The local time that VORGetLocalTime answers (also when not enabled).
  static void SetLocalTime(const std::tm& local);
};
