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

// A sum into one of its operands whose array has no room for the carry's byte: the refused
// growth must leave that operand as it was, not holding the sum without its top byte.
TEST(OutOfMemory, SumIntoAnOperandKeepsItWhenTheCarryByteCannotBeHad) {
  for (const bool into_longer : {true, false}) {
    SCOPED_TRACE(into_longer ? "r is the longer operand" : "r is the shorter operand");
    BigNum longer, shorter;
    longer.Digits.assign(200000, 0xFF);
    longer.Digits.shrink_to_fit();
    longer.Size = 200000;
    shorter.Digits.assign(into_longer ? 1 : 200000, 0xFF);
    shorter.Digits.shrink_to_fit();
    shorter.Size = static_cast<int32_t>(shorter.Digits.size());
    BigNum& r = into_longer ? longer : shorter;
    const BigNum before = r;
    {
      RefuseLargeBlocks refuse(100000);
      EXPECT_THROW(BigAdd(longer, shorter, r), std::bad_alloc);
    }
    EXPECT_EQ(r.Size, before.Size);
    EXPECT_TRUE(r.Digits == before.Digits);
  }
}

}  // namespace
