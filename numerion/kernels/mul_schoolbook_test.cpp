// The mulx rows against the portable ones, and the schoolbook products built on them against
// GMP, at every short length, on random limbs and on the all-ones limbs where every carry fires.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "numerion/kernels/mul1.h"
#include "numerion/kernels/mul_basecase.h"
#include "numerion/kernels/mul_internal.h"

namespace k = bigarith::kernels;
namespace d = bigarith::kernels::mul_detail;
using Limbs = std::vector<k::Limb>;

namespace {

constexpr k::Limb kOnes = ~k::Limb{0};

struct Inputs {
  Limbs a, r;
};

// Random, all ones, and all ones against zeros (the borrow of a row that takes everything).
std::vector<Inputs> InputsOf(size_t n, std::mt19937_64& rng) {
  Limbs rnd_a(n), rnd_r(n);
  for (auto& x : rnd_a) x = rng();
  for (auto& x : rnd_r) x = rng();
  return {{rnd_a, rnd_r},
          {Limbs(n, kOnes), Limbs(n, kOnes)},
          {Limbs(n, kOnes), Limbs(n, 0)},
          {rnd_a, Limbs(n, kOnes)}};
}

class SchoolRows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!k::mul1_detail::HaveMulx()) GTEST_SKIP() << "no BMI2+ADX on this CPU";
  }
  std::mt19937_64 rng_{11};
};

TEST_F(SchoolRows, MulxRowsMatchPortableRows) {
  namespace m1 = k::mul1_detail;
  for (size_t n = 1; n <= 40; ++n) {
    for (const Inputs& in : InputsOf(n, rng_)) {
      for (k::Limb m : {k::Limb{0}, k::Limb{1}, kOnes, k::Limb{rng_()}}) {
        SCOPED_TRACE(::testing::Message() << "n=" << n << " m=" << m);
        const k::Limb carry_in = in.r[0];
        Limbs want(n), got(n);
        EXPECT_EQ(m1::Mul1Mulx(got.data(), in.a.data(), n, m, carry_in),
                  m1::Mul1Portable(want.data(), in.a.data(), n, m, carry_in));
        EXPECT_EQ(got, want);

        // In place, r the same span as a.
        Limbs self = in.a;
        EXPECT_EQ(m1::Mul1Mulx(self.data(), self.data(), n, m, carry_in),
                  m1::Mul1Portable(want.data(), in.a.data(), n, m, carry_in));
        EXPECT_EQ(self, want);

        want = got = in.r;
        EXPECT_EQ(m1::AddMul1Mulx(got.data(), in.a.data(), n, m),
                  m1::AddMul1Portable(want.data(), in.a.data(), n, m));
        EXPECT_EQ(got, want);

        want = got = in.r;
        EXPECT_EQ(m1::SubMul1Mulx(got.data(), in.a.data(), n, m),
                  m1::SubMul1Portable(want.data(), in.a.data(), n, m));
        EXPECT_EQ(got, want);
      }
    }
  }
}

TEST_F(SchoolRows, SchoolbookProductsMatchGmp) {
  for (size_t na = 1; na <= 40; ++na) {
    for (const Inputs& in : InputsOf(na, rng_)) {
      const Limbs& a = in.a;
      Limbs r(2 * na), want(2 * na);
      d::SqrSchoolbook(r, a);
      mpn_sqr(want.data(), a.data(), static_cast<mp_size_t>(na));
      EXPECT_EQ(r, want) << "square na=" << na;
      for (size_t nb : {size_t{1}, (na + 1) / 2, na}) {
        const Limbs b(in.r.begin(), in.r.begin() + static_cast<ptrdiff_t>(nb));
        if (b[nb - 1] == 0) continue;  // the products take normalized operands
        Limbs p(na + nb), wp(na + nb);
        d::MulSchoolbook(p, a, b);
        mpn_mul(wp.data(), a.data(), static_cast<mp_size_t>(na), b.data(),
                static_cast<mp_size_t>(nb));
        EXPECT_EQ(p, wp) << "product na=" << na << " nb=" << nb;
      }
    }
  }
}

// The unrolled leaves at each length they are built for: the squares on top of the random and
// all-ones limbs also on a top bit alone per limb (every doubled limb carries out) and on a single
// non-zero limb at the top (the triangle is zero, only the diagonal counts). Written into a
// guarded buffer, so a routine that stores past 2N shows.
template <size_t N>
void CheckFixedLeaves(std::mt19937_64& rng) {
  constexpr k::Limb kGuard = 0x5a5a5a5a5a5a5a5a;
  for (Inputs in : InputsOf(N, rng)) {
    std::vector<Limbs> squares = {in.a, in.r, Limbs(N, k::Limb{1} << 63), Limbs(N, 0)};
    squares.back()[N - 1] = kOnes;
    for (const Limbs& a : squares) {
      Limbs r(2 * N + 1, kGuard), want(2 * N);
      d::SqrFixed<N>(r.data(), a.data());
      mpn_sqr(want.data(), a.data(), N);
      EXPECT_EQ(r[2 * N], kGuard) << "square N=" << N;
      r.pop_back();
      EXPECT_EQ(r, want) << "square N=" << N;
    }
    if constexpr (N <= 27) {
      Limbs p(2 * N + 1, kGuard), want(2 * N);
      d::MulFixed<N>(p.data(), in.a.data(), in.r.data());
      mpn_mul_n(want.data(), in.a.data(), in.r.data(), N);
      EXPECT_EQ(p[2 * N], kGuard) << "product N=" << N;
      p.pop_back();
      EXPECT_EQ(p, want) << "product N=" << N;
    }
  }
}

template <size_t... N>
void CheckFixedLeavesOf(std::mt19937_64& rng, std::index_sequence<N...>) {
  (CheckFixedLeaves<N + 3>(rng), ...);
}

TEST(FixedLeaves, SquaresAndProductsMatchGmp) {
  std::mt19937_64 rng(5);
  CheckFixedLeavesOf(rng, std::make_index_sequence<37>());
}

}  // namespace
