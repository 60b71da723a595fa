// Every procedure against GMP on random operands of many lengths: values, result sizes and the
// sizes the operands are left with.
#include <gmp.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "numerion/testing/bignum_fixtures.h"
#include "numerion/testing/gmp_oracle.h"

using namespace numerion_testing;

namespace {

struct Pair {
  Bytes a, b;
};

std::vector<Pair> MakePairs() {
  Operands gen(20261221);
  const size_t sizes[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 33, 64, 65, 255, 1000, 4097, 20000, 45000};
  std::vector<Pair> pairs;
  for (size_t na : sizes) {
    for (size_t nb : {size_t{1}, size_t{8}, na / 2 + 1, na, na + 3}) {
      const int shape = static_cast<int>(gen.Next() % 4);
      Bytes a = gen.Random(na, shape);
      Bytes b = gen.Random(nb, static_cast<int>(gen.Next() % 4));
      pairs.push_back({a, b});
      pairs.push_back({gen.WithTopZeros(a), b});
      pairs.push_back({a, gen.WithTopZeros(b)});
    }
    Bytes a = gen.Random(na, 0);
    pairs.push_back({a, a});                    // equal
    pairs.push_back({a, gen.WithTopZeros(a)});  // equal values, different sizes
    Bytes low = a;
    low[0] ^= static_cast<uint8_t>(1 + gen.Next() % 255);
    pairs.push_back({a, low});  // differ only in the lowest byte
    Bytes high = a;
    high[na - 1] = static_cast<uint8_t>(high[na - 1] == 255 ? 1 : high[na - 1] + 1);
    pairs.push_back({a, high});  // differ only in the highest byte
    pairs.push_back({high, a});
    pairs.push_back({a, Bytes(na, 0)});  // zero held in as many bytes
    pairs.push_back({Bytes{0}, a});
  }
  return pairs;
}

const std::vector<Pair>& Pairs() {
  static const std::vector<Pair> pairs = MakePairs();
  return pairs;
}

std::string Describe(const Pair& p) {
  return "sizes " + std::to_string(p.a.size()) + ", " + std::to_string(p.b.size());
}

// Bytes an operand is left with when a procedure trims it only if the two sizes differ.
Bytes TrimmedIfSizesDiffer(const Bytes& self, const Bytes& other) {
  return self.size() == other.size() ? self : Normalized(NumOf(self));
}

TEST(BigArithAgainstGmp, AddSubAbsDiff) {
  for (const auto& p : Pairs()) {
    SCOPED_TRACE(Describe(p));
    const Mpz za(NumOf(p.a)), zb(NumOf(p.b));
    Mpz sum, diff;
    mpz_add(sum.z, za.z, zb.z);
    mpz_sub(diff.z, za.z, zb.z);

    {
      BigNum a = NumOf(p.a), b = NumOf(p.b), r;
      ASSERT_EQ(BigAdd(a, b, r), 0);
      const size_t n = std::max(p.a.size(), p.b.size());
      const bool carry = mpz_sizeinbase(sum.z, 2) > 8 * n;
      EXPECT_EQ(BytesOf(r), Exactly(sum.z, n + carry));
      EXPECT_EQ(BytesOf(a), p.a);
      EXPECT_EQ(BytesOf(b), p.b);
    }
    {
      BigNum a = NumOf(p.a), b = NumOf(p.b), r = Num({42});
      const bool negative = mpz_sgn(diff.z) < 0;
      EXPECT_EQ(BigSub(a, b, r), negative ? -1 : 0);
      EXPECT_EQ(BytesOf(r), negative ? Bytes{42} : Normalized(diff.z));
      EXPECT_EQ(BytesOf(a), TrimmedIfSizesDiffer(p.a, p.b));
      EXPECT_EQ(BytesOf(b), TrimmedIfSizesDiffer(p.b, p.a));
    }
    {
      BigNum a = NumOf(p.a), b = NumOf(p.b);
      Mpz absolute;
      mpz_abs(absolute.z, diff.z);
      EXPECT_EQ(BytesOf(BigAbsDiff(a, b)), Normalized(absolute.z));
      EXPECT_EQ(BytesOf(a), TrimmedIfSizesDiffer(p.a, p.b));
      EXPECT_EQ(BytesOf(b), TrimmedIfSizesDiffer(p.b, p.a));
    }
  }
}

TEST(BigArithAgainstGmp, Bitwise) {
  for (const auto& p : Pairs()) {
    SCOPED_TRACE(Describe(p));
    const Mpz za(NumOf(p.a)), zb(NumOf(p.b));
    {
      // Not works on the stored bytes: 256^Size - 1 - a.
      const BigNum a = NumOf(p.a);
      Mpz all, expected;
      mpz_ui_pow_ui(all.z, 256, p.a.size());
      mpz_sub_ui(all.z, all.z, 1);
      mpz_sub(expected.z, all.z, za.z);
      EXPECT_EQ(BytesOf(BigNot(a)), Exactly(expected.z, p.a.size()));
      EXPECT_EQ(BytesOf(a), p.a);
    }
    Mpz zand, zor, zxor;
    mpz_and(zand.z, za.z, zb.z);
    mpz_ior(zor.z, za.z, zb.z);
    mpz_xor(zxor.z, za.z, zb.z);
    const size_t common = std::max(p.a.size(), p.b.size());
    struct Check {
      BigNum (*op)(BigNum&, BigNum&);
      Bytes expected;
    } checks[] = {{BigAnd, Normalized(zand.z)},
                  {BigOr, Exactly(zor.z, common)},
                  {BigXor, Normalized(zxor.z)}};
    for (const auto& c : checks) {
      BigNum a = NumOf(p.a), b = NumOf(p.b);
      EXPECT_EQ(BytesOf(c.op(a, b)), c.expected);
      EXPECT_EQ(BytesOf(a), Normalized(za.z));
      EXPECT_EQ(BytesOf(b), Normalized(zb.z));
    }
  }
}

TEST(BigArithAgainstGmp, DivMod) {
  for (const auto& p : Pairs()) {
    for (const auto& [dividend, divisor] : {std::pair(p.a, p.b), std::pair(p.b, p.a)}) {
      SCOPED_TRACE("sizes " + std::to_string(dividend.size()) + " / " +
                   std::to_string(divisor.size()));
      BigNum a = NumOf(dividend), b = NumOf(divisor), q = Num({9}), r = Num({9});
      const Mpz za(a), zb(b);
      if (mpz_sgn(zb.z) == 0) {
        EXPECT_EQ(BigDivMod(a, b, q, r), 11);
        EXPECT_EQ(BytesOf(q), Bytes{0});
        EXPECT_EQ(BytesOf(r), Bytes{0});
        continue;
      }
      Mpz zq, zr;
      mpz_tdiv_qr(zq.z, zr.z, za.z, zb.z);
      ASSERT_EQ(BigDivMod(a, b, q, r), 0);
      EXPECT_EQ(BytesOf(q), Normalized(zq.z));
      EXPECT_EQ(BytesOf(r), Normalized(zr.z));
      EXPECT_EQ(BytesOf(a), Normalized(za.z));
      EXPECT_EQ(BytesOf(b), Normalized(zb.z));
    }
  }
}

TEST(BigArithAgainstGmp, DecimalBothWays) {
  Operands gen(5);
  for (size_t size : {1, 2, 8, 9, 17, 100, 1000, 4097, 20000}) {
    for (int shape = 0; shape < 4; ++shape) {
      const Bytes bytes = gen.WithTopZeros(gen.Random(size, shape));
      SCOPED_TRACE("size " + std::to_string(size) + " shape " + std::to_string(shape));
      BigNum p = NumOf(bytes);
      const Mpz z(p);
      const std::string text = Decimal(z.z);
      EXPECT_EQ(BigToDecimal(p), text);
      EXPECT_EQ(BytesOf(p), bytes);
      BigNum back;
      ASSERT_EQ(BigFromDecimal("000" + text, back), 0);
      EXPECT_EQ(BytesOf(back), Normalized(z.z));
    }
  }
}

}  // namespace
