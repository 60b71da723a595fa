/*
 * Puts a size threshold in front of malloc for the global allocation functions; a
 * RefuseLargeBlocks object lowers it when built and lifts it when destroyed. The threshold is one
 * plain global, so it reaches allocations made anywhere in the process, and destroying a guard
 * lifts the limit altogether, not back to an earlier guard's value.
 */
#include "numerion/testing/refuse_large_blocks.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {
size_t g_refuse_above = std::numeric_limits<size_t>::max();
}  // namespace

RefuseLargeBlocks::RefuseLargeBlocks(size_t limit) {
  g_refuse_above = limit;
}
RefuseLargeBlocks::~RefuseLargeBlocks() {
  g_refuse_above = std::numeric_limits<size_t>::max();
}

// Every plain form is replaced, so each block is freed by the family that allocated it.
void* operator new(size_t n) {
  if (n > g_refuse_above) throw std::bad_alloc();
  // malloc(0) may return null, which would read as a failure here, so an empty request asks for
  // one byte.
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  return operator new(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  if (n > g_refuse_above) return nullptr;
  return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](size_t n, const std::nothrow_t& tag) noexcept {
  return operator new(n, tag);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
