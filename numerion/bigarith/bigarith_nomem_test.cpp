// Memory that cannot be had: the procedures with their own error handling return ENOMEM.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>

#include "numerion/testing/bignum_fixtures.h"
#include "numerion/testing/refuse_large_blocks.h"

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
