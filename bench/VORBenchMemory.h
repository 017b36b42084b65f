// Heap accounting for the benchmark: while a measure is open, every operator
// new and delete of the process (the libraries' included) is counted, so the
// peak of live bytes above the level at the start can be read afterwards.
#pragma once

#include <cstdint>

class VORBenchMemory {
public:
  // Starts counting from the current level (zero).
  static void Begin();
  // Stops counting.
  static void End();
  // Bytes above the level at Begin: the highest seen and the current one.
  static std::int64_t Peak();
  static std::int64_t Current();
};
