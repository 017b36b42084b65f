/*
 * Replaces the global operator new and delete, which all go through Allocate and Free. Between
 * Begin and End these two keep a running total of heap bytes and its highest value, which stay
 * readable until the next Begin.
 */
#include "VORBenchMemory.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {
// The benchmark runs on one thread; plain counters keep the cost low.
bool counting = false;
std::int64_t current = 0;
std::int64_t peak = 0;

void* Allocate(std::size_t size) {
  // malloc may answer null for size 0, which would pass for a failure here.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (counting) {
    current += static_cast<std::int64_t>(malloc_usable_size(p));
    if (current > peak) peak = current;
  }
  return p;
}

void Free(void* p) noexcept {
  if (!p) return;
  // Uses the same measure as Allocate, so a block cancels out exactly. Freeing one made before
  // Begin can take the total below zero.
  if (counting) current -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}
} // namespace

void VORBenchMemory::Begin() {
  current = 0;
  peak = 0;
  counting = true;
}
void VORBenchMemory::End() {
  counting = false;
}
std::int64_t VORBenchMemory::Peak() {
  return peak;
}
std::int64_t VORBenchMemory::Current() {
  return current;
}

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  Free(p);
}
void operator delete[](void* p) noexcept {
  Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Free(p);
}
