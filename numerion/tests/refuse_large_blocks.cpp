/*
 * Puts a process-wide size threshold, set and lifted by RefuseLargeBlocks, in front of malloc. The
 * library's default array and nothrow forms call this operator new, so the threshold reaches them
 * too.
 */
#include "numerion/tests/refuse_large_blocks.h"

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

void* operator new(size_t n) {
  if (n > g_refuse_above) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
