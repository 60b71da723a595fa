// Memory that cannot be had: the power and the modular operations return ENOMEM; the product,
// which has no error handling of its own, passes the failure on.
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

BigNum Large(int32_t bytes, uint8_t low) {
  BigNum n;
  BigAlloc(n, bytes);
  n.Digits[0] = low;
  n.Digits.back() = 1;
  return n;
}

TEST(OutOfMemory, PowerAndModularOperationsReturnEnomem) {
  BigNum three = Dec("3"), exponent = Dec("200000"), p;
  {
    RefuseLargeBlocks refuse(10000);
    EXPECT_EQ(BigPow(three, exponent, p), ENOMEM);
  }
  BigNum a = Large(20000, 7), b = Large(20000, 5), m = Large(20000, 3), d;
  RefuseLargeBlocks refuse(10000);
  EXPECT_EQ(BigPowMod(a, b, m, d), ENOMEM);
  EXPECT_EQ(BigModInverse(a, m, d), ENOMEM);
  EXPECT_EQ(BigSubMod(a, b, m, d), ENOMEM);
  EXPECT_EQ(BigDivModular(a, b, m, d), ENOMEM);
}

TEST(OutOfMemory, ProductPassesTheFailureOn) {
  const BigNum a = Large(20000, 7), b = Large(20000, 5);
  BigNum p;
  RefuseLargeBlocks refuse(10000);
  EXPECT_THROW(BigMul(a, b, p), std::bad_alloc);
}

TEST(OutOfMemory, SmallWorkStillSucceedsUnderTheLimit) {
  RefuseLargeBlocks refuse(10000);
  BigNum a = Dec("123456789"), b = Dec("987654321"), m = Dec("100000000000000000039"), d;
  EXPECT_EQ(BigPowMod(a, b, m, d), 0);
  EXPECT_EQ(BigToDecimal(d), "19257466454105916172");
  BigNum two = Dec("2"), e = Dec("1000");
  EXPECT_EQ(BigPow(two, e, d), 0);
  EXPECT_EQ(d.Size, 126);
}

}  // namespace
