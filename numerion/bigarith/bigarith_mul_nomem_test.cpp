// Memory that cannot be had: the power and the modular operations return ENOMEM; the product,
// which has no error handling of its own, passes the failure on.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>

#include "numerion/testing/bignum_fixtures.h"
#include "numerion/testing/refuse_large_blocks.h"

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
