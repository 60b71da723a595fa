// The limb kernels against GMP's low-level functions on the same spans.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "numerion/kernels/add.h"
#include "numerion/kernels/bitwise.h"
#include "numerion/kernels/div1.h"
#include "numerion/kernels/divmod.h"
#include "numerion/kernels/mul1.h"
#include "numerion/kernels/radix.h"
#include "numerion/kernels/shift.h"
#include "numerion/kernels/sub.h"
#include "numerion/testing/gmp_oracle.h"

namespace k = bigarith::kernels;
using numerion_testing::Limbs;
using numerion_testing::M;

namespace {

class LimbSource {
 public:
  // Random limbs, or runs of the values where carries and estimates go wrong.
  Limbs Make(size_t n, bool edgy) {
    static constexpr k::Limb kEdges[] = {
        0, 1, ~k::Limb{0}, ~k::Limb{0} - 1, k::Limb{1} << 63, (k::Limb{1} << 63) - 1};
    Limbs v(n);
    for (auto& x : v) x = edgy && rng_() % 4 != 0 ? kEdges[rng_() % 6] : rng_();
    return v;
  }
  k::Limb Next() { return rng_(); }

 private:
  std::mt19937_64 rng_{99};
};

const size_t kLengths[] = {1, 2, 3, 4, 5, 8, 17, 64, 257};

TEST(Kernels, AddSubAgainstMpn) {
  LimbSource src;
  for (size_t na : kLengths) {
    for (size_t nb : {size_t{1}, na / 2 + 1, na}) {
      for (bool edgy : {false, true}) {
        const Limbs a = src.Make(na, edgy), b = src.Make(nb, edgy);
        Limbs r(na), expected(na);
        EXPECT_EQ(k::AddN(r, a, b), mpn_add(M(expected), M(a), na, M(b), nb));
        EXPECT_EQ(r, expected);
        EXPECT_EQ(k::SubN(r, a, b), mpn_sub(M(expected), M(a), na, M(b), nb));
        EXPECT_EQ(r, expected);
        // In place, as the record procedures use them.
        Limbs x = a;
        EXPECT_EQ(k::AddN(x, x, b), mpn_add(M(expected), M(a), na, M(b), nb));
        EXPECT_EQ(x, expected);
        x = a;
        const k::Limb v = src.Next();
        EXPECT_EQ(k::Add1(x, v), mpn_add_1(M(expected), M(a), na, v));
        EXPECT_EQ(x, expected);
        x = a;
        EXPECT_EQ(k::Sub1(x, v), mpn_sub_1(M(expected), M(a), na, v));
        EXPECT_EQ(x, expected);
      }
    }
  }
}

// A carry or borrow that runs through every limb above b, or stops part way; the result
// written over b, over a, and into a separate span whose limbs above b are copied.
TEST(Kernels, AddSubCarryRunsAndAliasing) {
  const k::Limb ones = ~k::Limb{0};
  for (size_t na : {size_t{4}, size_t{7}, size_t{9}, size_t{40}}) {
    for (size_t nb : {size_t{1}, size_t{4}, size_t{5}, na}) {
      if (nb > na) continue;
      for (size_t stop : {size_t{0}, nb, na / 2, na}) {
        Limbs a(na, ones), b(nb, ones), zeros(na, 0);
        if (stop < na) a[stop] = 5;
        Limbs r(na, 42), expected(na);
        SCOPED_TRACE(::testing::Message() << na << " by " << nb << " stop " << stop);
        EXPECT_EQ(k::AddN(r, a, b), mpn_add(M(expected), M(a), na, M(b), nb));
        EXPECT_EQ(r, expected);
        r.assign(na, 42);
        EXPECT_EQ(k::SubN(r, zeros, b), mpn_sub(M(expected), M(zeros), na, M(b), nb));
        EXPECT_EQ(r, expected);
        Limbs x = zeros;
        if (stop < na) x[stop] = 5;
        const Limbs x0 = x;
        EXPECT_EQ(k::SubN(x, x, b), mpn_sub(M(expected), M(x0), na, M(b), nb));
        EXPECT_EQ(x, expected);
        if (nb == na) {
          Limbs y = b;
          EXPECT_EQ(k::AddN(y, a, y), mpn_add_n(M(expected), M(a), M(b), na));
          EXPECT_EQ(y, expected);
          y = b;
          EXPECT_EQ(k::SubN(y, x0, y), mpn_sub_n(M(expected), M(x0), M(b), na));
          EXPECT_EQ(y, expected);
        }
      }
    }
  }
}

TEST(Kernels, MulShiftAgainstMpn) {
  LimbSource src;
  for (size_t n : kLengths) {
    for (bool edgy : {false, true}) {
      const Limbs a = src.Make(n, edgy);
      for (k::Limb m : {k::Limb{0}, k::Limb{1}, ~k::Limb{0}, src.Next()}) {
        Limbs r(n), expected(n);
        EXPECT_EQ(k::Mul1(r, a, m), mpn_mul_1(M(expected), M(a), n, m));
        EXPECT_EQ(r, expected);
        const Limbs base = src.Make(n, edgy);
        r = base;
        expected = base;
        EXPECT_EQ(k::AddMul1(r, a, m), mpn_addmul_1(M(expected), M(a), n, m));
        EXPECT_EQ(r, expected);
        r = base;
        expected = base;
        EXPECT_EQ(k::SubMul1(r, a, m), mpn_submul_1(M(expected), M(a), n, m));
        EXPECT_EQ(r, expected);
      }
      for (int s : {1, 7, 32, 63}) {
        Limbs r(n), expected(n);
        EXPECT_EQ(k::LShift(r, a, s), mpn_lshift(M(expected), M(a), n, static_cast<unsigned>(s)));
        EXPECT_EQ(r, expected);
        EXPECT_EQ(k::RShift(r, a, s), mpn_rshift(M(expected), M(a), n, static_cast<unsigned>(s)));
        EXPECT_EQ(r, expected);
      }
      Limbs r(n);
      EXPECT_EQ(k::LShift(r, a, 0), 0u);
      EXPECT_EQ(r, a);
    }
  }
}

TEST(Kernels, BitwiseOneLimbAtATime) {
  const Limbs a = {0xF0F0, ~k::Limb{0}, 0}, b = {0xFF00, 1, 5};
  Limbs r(3);
  k::AndN(r, a, b);
  EXPECT_EQ(r, (Limbs{0xF000, 1, 0}));
  k::OrN(r, a, b);
  EXPECT_EQ(r, (Limbs{0xFFF0, ~k::Limb{0}, 5}));
  k::XorN(r, a, b);
  EXPECT_EQ(r, (Limbs{0x0FF0, ~k::Limb{0} - 1, 5}));
  k::NotN(r, a);
  EXPECT_EQ(r, (Limbs{~k::Limb{0xF0F0}, 0, ~k::Limb{0}}));
}

TEST(Kernels, DivisionAgainstMpn) {
  LimbSource src;
  // One-limb divisors, both normalized and not.
  for (size_t n : kLengths) {
    for (k::Limb d : {k::Limb{1}, k::Limb{3}, k::Limb{10}, k::Limb{1} << 63, ~k::Limb{0},
                      k::kDecimalChunk, src.Next() >> 17}) {
      const Limbs a = src.Make(n, n % 2 == 0);
      Limbs q(n), expected(n);
      EXPECT_EQ(k::DivRem1(q, a, k::Divisor1(d)), mpn_divrem_1(M(expected), 0, M(a), n, d));
      EXPECT_EQ(q, expected);
    }
  }
  for (size_t nb : {size_t{1}, size_t{2}, size_t{3}, size_t{9}, size_t{64}}) {
    for (size_t extra : {size_t{0}, size_t{1}, size_t{5}, size_t{70}}) {
      for (bool edgy : {false, true}) {
        Limbs b = src.Make(nb, edgy);
        if (b.back() == 0) b.back() = 1;
        const size_t na = nb + extra;
        const Limbs a = src.Make(na, edgy);
        Limbs q(na - nb + 1), r(nb), eq(na - nb + 1), er(nb);
        k::DivMod(q, r, a, b);
        mpn_tdiv_qr(M(eq), M(er), 0, M(a), na, M(b), nb);
        EXPECT_EQ(q, eq) << nb << " " << extra;
        EXPECT_EQ(r, er) << nb << " " << extra;
      }
    }
  }
}

TEST(Kernels, DecimalAgainstMpn) {
  LimbSource src;
  for (size_t n : kLengths) {
    Limbs a = src.Make(n, n % 2 == 1);
    if (a.back() == 0) a.back() = 1;  // mpn_get_str wants a non-zero top limb
    Limbs copy = a;
    std::string expected(mpn_sizeinbase(M(a), n, 10) + 1, '\0');
    const size_t len =
        mpn_get_str(reinterpret_cast<unsigned char*>(expected.data()), 10, M(copy), n);
    expected.resize(len);
    size_t lead = 0;  // mpn_get_str may leave one leading zero
    while (lead + 1 < expected.size() && expected[lead] == 0) ++lead;
    expected.erase(0, lead);
    for (auto& c : expected) c = static_cast<char>('0' + c);
    const Limbs original = a;
    EXPECT_EQ(k::ToDecimal(a), expected);
    Limbs back = k::FromDecimal(expected);
    back.resize(n, 0);
    EXPECT_EQ(back, original);
  }
  Limbs zero = {0, 0};
  EXPECT_EQ(k::ToDecimal(zero), "0");
  EXPECT_TRUE(k::FromDecimal("0000").empty());
  EXPECT_TRUE(k::FromDecimal("").empty());
}

}  // namespace
