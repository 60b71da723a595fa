// Decimal input and output of records against GMP on both sides of the lengths where the
// conversions switch to dividing on powers of ten: values, statuses, and the records' sizes.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "numerion/kernels/radix.h"
#include "numerion/kernels/radix_split.h"
#include "numerion/testing/bignum_fixtures.h"
#include "numerion/testing/gmp_oracle.h"

using namespace numerion_testing;

namespace {

namespace k = bigarith::kernels;

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kLongText = 12'000;
constexpr size_t kLongBytes = 6'000;
#else
constexpr size_t kLongText = 50'000;
constexpr size_t kLongBytes = 30'000;
#endif

std::string RandomDigits(size_t n, std::mt19937& rng) {
  std::string s(n, '0');
  for (auto& c : s) c = static_cast<char>('0' + rng() % 10);
  if (n > 0) s[0] = static_cast<char>('1' + rng() % 9);
  return s;
}

// The normalized bytes of decimal digits, as GMP reads them (empty text is zero).
Bytes GmpValue(const std::string& digits) {
  Mpz z;
  if (!digits.empty()) {
    EXPECT_EQ(mpz_set_str(z.z, digits.c_str(), 10), 0);
  }
  return Normalized(z.z);
}

TEST(BigFromDecimalLong, AgainstGmpAroundTheThreshold) {
  std::mt19937 rng(11);
  const size_t t = k::kFromDecimalSplitDigits;
  for (size_t n : {size_t{1}, t - 1, t, t + 1, 2 * t + 3, 4 * t, kLongText}) {
    const std::string random = RandomDigits(n, rng);
    const std::vector<std::string> texts = {
        random,
        std::string(n, '9'),                                     // 10^n - 1
        "1" + std::string(n - 1, '0'),                           // 10^(n-1)
        std::string(n / 2, '0') + RandomDigits(n - n / 2, rng),  // long text, half the value
        "000" + random,
        std::string(n, '0'),
    };
    for (const std::string& text : texts) {
      SCOPED_TRACE(::testing::Message() << text.size() << " digits from " << text.substr(0, 6));
      BigNum num = Num({7, 7, 7});
      ASSERT_EQ(BigFromDecimal(text, num), 0);
      EXPECT_EQ(BytesOf(num), GmpValue(text));
    }
  }
}

// A bad character anywhere, on either side of the threshold: status -2, and the value of the
// digits before it, normalized.
TEST(BigFromDecimalLong, NonDigitLeavesThePrefixValue) {
  std::mt19937 rng(12);
  const size_t t = k::kFromDecimalSplitDigits;
  for (size_t n : {t - 10, 2 * t + 3}) {
    const std::string digits = RandomDigits(n, rng);
    for (size_t pos : {size_t{0}, size_t{1}, t - 11, t - 1, t, t + 1, n - 1}) {
      if (pos >= n) continue;
      for (char bad : {'x', ' ', '-', '\0', ':'}) {
        std::string text = digits;
        text[pos] = bad;
        SCOPED_TRACE(::testing::Message() << n << " digits, bad " << int{bad} << " at " << pos);
        BigNum num = Num({1, 2, 3});
        EXPECT_EQ(BigFromDecimal(text, num), -2);
        EXPECT_EQ(BytesOf(num), GmpValue(digits.substr(0, pos)));
      }
    }
  }
}

// The decimal text of a record, and the record left exactly as it was, zero bytes on top and all.
void ExpectDecimal(const Bytes& bytes) {
  BigNum p = NumOf(bytes);
  const Mpz z(p);
  EXPECT_EQ(BigToDecimal(p), Decimal(z.z));
  EXPECT_EQ(BytesOf(p), bytes);
}

// Around the split and around the longest value printed from one fraction.
TEST(BigToDecimalLong, AgainstGmpAroundTheThreshold) {
  Operands gen(13);
  const size_t t = k::kToDecimalSplitLimbs * k::kLimbBytes,
               f = k::kToDecimalFractionLimbs * k::kLimbBytes;
  for (size_t size :
       {t - 1, t, t + 1, t + 8, t + 9, f - 1, f, f + 1, f + 9, 4 * t + 3, kLongBytes}) {
    for (int shape = 0; shape < 4; ++shape) {  // random, 256^size - 1, runs, sparse
      SCOPED_TRACE(::testing::Message() << size << " bytes, shape " << shape);
      const Bytes bytes = gen.Random(size, shape);
      ExpectDecimal(bytes);
      ExpectDecimal(gen.WithTopZeros(bytes));
    }
  }
}

// Powers of ten and one below them, whose halves come out as runs of zeros and nines.
TEST(BigToDecimalLong, PowersOfTenAndOneBelow) {
  const size_t t = k::kToDecimalSplitLimbs * 19;
  const size_t f = k::kToDecimalFractionLimbs * 19;
  for (size_t digits : {t - 1, t, t + 1, 2 * t, f, f + 19, 4 * t + 7, kLongBytes}) {
    SCOPED_TRACE(::testing::Message() << "10^" << digits);
    Mpz z;
    mpz_ui_pow_ui(z.z, 10, digits);
    ExpectDecimal(Normalized(z.z));
    mpz_sub_ui(z.z, z.z, 1);
    ExpectDecimal(Normalized(z.z));
  }
}

TEST(BigToDecimalLong, ZeroInManyBytesAndNeverAssigned) {
  const size_t t = k::kToDecimalSplitLimbs * k::kLimbBytes;
  BigNum zero = NumOf(Bytes(3 * t, 0));
  EXPECT_EQ(BigToDecimal(zero), "0");
  EXPECT_EQ(zero.Size, static_cast<int32_t>(3 * t));
  Bytes one(3 * t, 0);
  one[0] = 1;
  ExpectDecimal(one);
  BigNum never;
  EXPECT_EQ(BigToDecimal(never), "");
  EXPECT_EQ(never.Size, 0);
}

}  // namespace
