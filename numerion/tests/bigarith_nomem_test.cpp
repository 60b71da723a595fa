// Memory that cannot be had: the procedures with their own error handling return ENOMEM.
// This executable replaces the global allocation functions so a test can refuse large blocks.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>

#include "numerion/tests/bignum_fixtures.h"

namespace {
size_t g_refuse_above = std::numeric_limits<size_t>::max();

// While alive, every request for more than `limit` bytes fails.
struct RefuseLargeBlocks {
  explicit RefuseLargeBlocks(size_t limit) { g_refuse_above = limit; }
  ~RefuseLargeBlocks() { g_refuse_above = std::numeric_limits<size_t>::max(); }
};
}  // namespace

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

namespace {

TEST(OutOfMemory, BigDivModReturnsEnomem) {
  BigNum a, b = Dec("12345678901234567890123"), q, r;
  BigAlloc(a, 200000);
  a.Digits.back() = 1;
  RefuseLargeBlocks refuse(100000);
  EXPECT_EQ(BigDivMod(a, b, q, r), ENOMEM);
}

TEST(OutOfMemory, BigFromDecimalReturnsEnomem) {
  const std::string text(500000, '7');
  BigNum n;
  RefuseLargeBlocks refuse(100000);
  EXPECT_EQ(BigFromDecimal(text, n), ENOMEM);
}

TEST(OutOfMemory, SmallWorkStillSucceedsUnderTheLimit) {
  RefuseLargeBlocks refuse(100000);
  BigNum a = Dec("1000000000000000000000"), b = Dec("7"), q, r;
  EXPECT_EQ(BigDivMod(a, b, q, r), 0);
  EXPECT_EQ(BigToDecimal(q), "142857142857142857142");
}

}  // namespace
