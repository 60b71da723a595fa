// Products, powers and the modular operations against GMP on random operands of many lengths.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>

#include "numerion/testing/bignum_fixtures.h"
#include "numerion/testing/gmp_oracle.h"

using namespace numerion_testing;

namespace {

constexpr size_t kSizes[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 24, 31, 33, 64, 65, 100, 129, 256};

TEST(BigMulAgainstGmp, ProductsAndSquares) {
  Operands gen(1);
  std::vector<size_t> sizes(std::begin(kSizes), std::end(kSizes));
  for (size_t extra : {1000, 4097, 20000}) sizes.push_back(extra);
  for (size_t na : sizes) {
    for (size_t nb : {size_t{1}, size_t{8}, size_t{9}, na / 2 + 1, na, na + 5}) {
      Bytes ba = gen.Any(na), bb = gen.Any(nb);
      if (gen.Next() % 3 == 0) ba = gen.WithTopZeros(ba);
      const BigNum a = NumOf(ba), b = NumOf(bb);
      BigNum p;
      ASSERT_EQ(BigMul(a, b, p), 0);
      Mpz za(a), zb(b), expected;
      mpz_mul(expected.z, za.z, zb.z);
      ASSERT_EQ(BytesOf(p), Normalized(expected.z)) << na << " x " << nb;
      EXPECT_EQ(BytesOf(a), ba);
      EXPECT_EQ(BytesOf(b), bb);
    }
    for (int shape = 0; shape < 4; ++shape) {
      const BigNum a = NumOf(gen.Random(na, shape));
      BigNum p;
      ASSERT_EQ(BigMul(a, a, p), 0);
      Mpz za(a), expected;
      mpz_mul(expected.z, za.z, za.z);
      ASSERT_EQ(BytesOf(p), Normalized(expected.z)) << na << " squared, shape " << shape;
    }
  }
}

TEST(BigPowAgainstGmp, Powers) {
  Operands gen(2);
  for (size_t na : {1, 2, 8, 9, 17, 64}) {
    for (unsigned long e : {1ul, 2ul, 3ul, 5ul, 16ul, 31ul, 100ul, 257ul}) {
      Bytes ba = gen.Any(na);
      // Even bases too: their power of two is shifted in at the end.
      if (gen.Next() % 2) ba[0] &= static_cast<uint8_t>(0xF0);
      if (na == 1 && ba[0] == 0) ba[0] = 6;
      BigNum a = NumOf(ba), b, p;
      b.Size = 0;
      ASSERT_EQ(BigFromDecimal(std::to_string(e), b), 0);
      ASSERT_EQ(BigPow(a, b, p), 0);
      Mpz za(a), expected;
      mpz_pow_ui(expected.z, za.z, e);
      ASSERT_EQ(BytesOf(p), Normalized(expected.z)) << na << " bytes ^ " << e;
    }
  }
  // Powers of two and of numbers with many zero bits at the bottom.
  for (const char* base :
       {"2", "4096", "340282366920938463463374607431768211456", "1180591620717411303424000", "3"}) {
    BigNum a = Dec(base), b = Dec("1234"), p;
    ASSERT_EQ(BigPow(a, b, p), 0);
    Mpz za(a), expected;
    mpz_pow_ui(expected.z, za.z, 1234);
    ASSERT_EQ(BytesOf(p), Normalized(expected.z)) << base;
  }
}

// Even bases, whose power of two is written straight into the result's digits: shifts ending at
// every bit of a byte and of a limb, into a record reused from a longer and a shorter value.
TEST(BigPowAgainstGmp, ShiftedPowersIntoReusedRecords) {
  BigNum p = Dec("12345678901234567890123456789012345678901234567890");
  for (const char* base : {"2", "6", "12", "40", "27670116110564327424", "18446744073709551616"}) {
    for (unsigned long e : {1ul, 3ul, 7ul, 8ul, 9ul, 21ul, 63ul, 64ul, 65ul, 1000ul, 1001ul}) {
      BigNum a = Dec(base), b = Dec(std::to_string(e).c_str());
      ASSERT_EQ(BigPow(a, b, p), 0);
      Mpz za(a), expected;
      mpz_pow_ui(expected.z, za.z, e);
      ASSERT_EQ(BytesOf(p), Normalized(expected.z)) << base << " ^ " << e;
      ASSERT_EQ(p.Digits.size(), static_cast<size_t>(p.Size)) << base << " ^ " << e;
    }
  }
}

TEST(BigPowModAgainstGmp, OddAndEvenModuli) {
  Operands gen(3);
  for (size_t nm : kSizes) {
    for (int kind = 0; kind < 3; ++kind) {
      // Odd moduli take Montgomery's reduction, even ones long division.
      Bytes bm = kind == 0 ? gen.Odd(nm) : gen.Any(nm);
      if (kind == 1) bm[0] &= 0xFE;
      if (nm == 1 && bm[0] < 2) bm[0] = 2;
      const size_t na = kind == 2 ? nm + 3 : std::max<size_t>(1, nm - gen.Next() % nm);
      const size_t ne = nm > 64 ? 1 + gen.Next() % 16 : 1 + gen.Next() % (nm + 8);
      BigNum a = NumOf(gen.Any(na)), b = NumOf(gen.Any(ne)), m = NumOf(bm), d;
      Mpz za(a), zb(b), zm(m), expected;
      mpz_powm(expected.z, za.z, zb.z, zm.z);
      ASSERT_EQ(BigPowMod(a, b, m, d), 0);
      ASSERT_EQ(BytesOf(d), Normalized(expected.z)) << nm << " byte modulus, kind " << kind;
    }
  }
  // Full-length exponents at a few cryptographic sizes.
  for (size_t nm : {64, 128, 256}) {
    BigNum a = NumOf(gen.Any(nm)), b = NumOf(gen.Any(nm)), m = NumOf(gen.Odd(nm)), d;
    Mpz za(a), zb(b), zm(m), expected;
    mpz_powm(expected.z, za.z, zb.z, zm.z);
    ASSERT_EQ(BigPowMod(a, b, m, d), 0);
    ASSERT_EQ(BytesOf(d), Normalized(expected.z)) << nm;
  }
}

TEST(BigModInverseAgainstGmp, InversesWhereTheyExistElseStatus11) {
  Operands gen(4);
  int with_inverse = 0, without = 0;
  std::vector<size_t> sizes(std::begin(kSizes), std::end(kSizes));
  for (size_t extra : {1000, 2500}) sizes.push_back(extra);
  for (size_t nm : sizes) {
    for (int i = 0; i < 6; ++i) {
      Bytes bm = i % 2 ? gen.Odd(nm) : gen.Any(nm);
      if (nm == 1 && bm[0] < 2) bm[0] = 2;
      const size_t na = i == 5 ? nm + 2 : std::max<size_t>(1, nm - gen.Next() % nm);
      BigNum a = NumOf(gen.Any(na)), m = NumOf(bm), x = Num({9});
      if (i == 4) {
        // A shares a factor with M.
        Mpz zm(m), factor, za;
        mpz_set_ui(factor.z, 2 + gen.Next() % 200);
        mpz_mul(za.z, zm.z, factor.z);
        mpz_fdiv_q_ui(za.z, za.z, 2 + gen.Next() % 3);
        Bytes bytes = Normalized(za.z);
        a = NumOf(bytes);
      }
      Mpz za(a), zm(m), expected;
      const bool exists = mpz_invert(expected.z, za.z, zm.z) != 0;
      const int32_t status = BigModInverse(a, m, x);
      if (exists) {
        ++with_inverse;
        ASSERT_EQ(status, 0) << nm;
        ASSERT_EQ(BytesOf(x), Normalized(expected.z)) << nm;
      } else {
        ++without;
        ASSERT_EQ(status, 11) << nm;
      }
    }
  }
  EXPECT_GT(with_inverse, 20);
  EXPECT_GT(without, 10);
}

TEST(BigSubModAndDivModularAgainstGmp, Results) {
  Operands gen(5);
  for (size_t nm : kSizes) {
    for (int i = 0; i < 4; ++i) {
      Bytes bm = gen.Any(nm);
      if (nm == 1 && bm[0] < 2) bm[0] = 2;
      BigNum a = NumOf(gen.Any(1 + gen.Next() % (nm + 4))),
             b = NumOf(gen.Any(1 + gen.Next() % (nm + 4))), m = NumOf(bm), d;
      if (i == 3) b = a;
      Mpz za(a), zb(b), zm(m), expected;
      mpz_sub(expected.z, za.z, zb.z);
      mpz_mod(expected.z, expected.z, zm.z);
      ASSERT_EQ(BigSubMod(a, b, m, d), 0);
      ASSERT_EQ(BytesOf(d), Normalized(expected.z)) << nm;

      Mpz inverse;
      const bool exists = mpz_invert(inverse.z, zb.z, zm.z) != 0;
      const int32_t status = BigDivModular(a, b, m, d);
      if (exists) {
        mpz_mul(expected.z, za.z, inverse.z);
        mpz_mod(expected.z, expected.z, zm.z);
        ASSERT_EQ(status, 0) << nm;
        ASSERT_EQ(BytesOf(d), Normalized(expected.z)) << nm;
      } else {
        ASSERT_EQ(status, 11) << nm;
      }
    }
  }
}

}  // namespace
