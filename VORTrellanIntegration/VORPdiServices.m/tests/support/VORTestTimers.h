// What the library's performance timers counted, for tests that check how
// often a routine computed.
#pragma once

#include "VORPdiPerfoManager.h"

// How many times the timer category/name was started (0 for a timer that
// cannot be had).
inline unsigned long VORTestTimerStarts(const char* category, const char* name) {
  VORPdiPerfo* timer = VORPdiPerfoManager::GetPerfoTimer(category, name);
  if (!timer) return 0;
  unsigned long cpu, elapsed, starts, stops;
  long memory;
  timer->GetResults(cpu, elapsed, starts, stops, memory);
  return starts;
}
