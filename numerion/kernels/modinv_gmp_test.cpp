// The modular inverse kernel and its Lehmer matrices against GMP, at many sizes and shapes.
#include <gmp.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "numerion/kernels/hgcd.h"
#include "numerion/kernels/modinv.h"
#include "numerion/testing/gmp_oracle.h"

namespace k = bigarith::kernels;
using numerion_testing::Limbs;
using numerion_testing::Mpz;

namespace {

void SetWide(mpz_t z, k::DLimb w) {
  const k::Limb parts[2] = {static_cast<k::Limb>(w), static_cast<k::Limb>(w >> 64)};
  mpz_import(z, 2, -1, 8, 0, 0, parts);
}

// out := the inverse matrix times (u; v), i.e. (m11 u - m01 v; m00 v - m10 u) / det.
void Reduce(const k::modinv_detail::Matrix& mat, const mpz_t u, const mpz_t v, mpz_t out0,
            mpz_t out1) {
  Mpz t;
  mpz_mul_ui(out0, u, mat.m11);
  mpz_mul_ui(t.z, v, mat.m01);
  mpz_sub(out0, out0, t.z);
  mpz_mul_ui(out1, v, mat.m00);
  mpz_mul_ui(t.z, u, mat.m10);
  mpz_sub(out1, out1, t.z);
  if (mat.steps % 2 == 1) {
    mpz_neg(out0, out0);
    mpz_neg(out1, out1);
  }
}

// The matrix of the leading parts is a chain of Euclidean steps (det = (-1)^steps, entries below
// 2^63), and it reduces every pair with those leading parts, whatever their low parts, to two
// positive numbers; on random parts it takes about 63 bits off.
TEST(ModInverseKernel, LeadingMatrixHoldsForEveryLowPart) {
  std::mt19937_64 rng(11);
  auto wide = [&] { return static_cast<k::DLimb>(rng()) << 64 | rng(); };
  struct Pair {
    k::DLimb u, v;
  };
  std::vector<Pair> pairs;
  // Random pairs first, then close ones and ones with a large first quotient.
  constexpr int kRandom = 1000;
  for (int i = 0; i < 2000; ++i) {
    k::DLimb u = wide() | static_cast<k::DLimb>(1) << 127;
    k::DLimb v = i < kRandom  ? wide()
                 : i % 2 == 0 ? u - (wide() >> (rng() % 128))
                              : wide() >> (rng() % 128);
    if (v > u) std::swap(u, v);
    pairs.push_back({u, v});
  }
  // Fibonacci neighbours (every quotient 1), equal parts, v = 1 or 0, and one huge quotient.
  k::DLimb f0 = 1, f1 = 1;
  while (f1 < (static_cast<k::DLimb>(1) << 126)) {
    const k::DLimb f2 = f0 + f1;
    f0 = f1;
    f1 = f2;
  }
  const k::DLimb top = ~static_cast<k::DLimb>(0);
  for (Pair p : {Pair{f1, f0}, Pair{f1 + f0, f1}, Pair{top, top}, Pair{top, 1}, Pair{top, 0},
                 Pair{top, top >> 70}, Pair{top, top >> 63}, Pair{top, top - 1}}) {
    pairs.push_back(p);
  }
  // The top limbs alone take the first steps: Fibonacci top limbs over random low ones (the
  // low parts then decide where the quotients of 1 end), top limbs one or a few apart, and a top
  // limb of 1 or 2 under one of all ones (a quotient near 2^64).
  k::Limb g0 = 1, g1 = 1;
  while (g1 < (k::Limb{1} << 62)) {
    const k::Limb g2 = g0 + g1;
    g0 = g1;
    g1 = g2;
  }
  const auto high = [](k::Limb h, k::Limb l) { return static_cast<k::DLimb>(h) << 64 | l; };
  for (int i = 0; i < 200; ++i) {
    const k::Limb h = rng() | k::Limb{1} << 63;
    pairs.push_back({high(g1 + g0, rng()), high(g1, rng())});
    pairs.push_back({high(h, rng()), high(h - 1 - i % 3, rng())});
    pairs.push_back({high(h, rng()), high(1 + i % 2, rng())});
  }
  double bits = 0;  // taken off the random pairs
  for (size_t i = 0; i < pairs.size(); ++i) {
    const Pair& p = pairs[i];
    const auto mat = k::modinv_detail::LeadingMatrix(p.u, p.v);
    ASSERT_LT(mat.m00 | mat.m01 | mat.m10 | mat.m11, k::Limb{1} << 63);
    Mpz det, t;
    mpz_set_ui(det.z, mat.m00);
    mpz_mul_ui(det.z, det.z, mat.m11);
    mpz_set_ui(t.z, mat.m01);
    mpz_mul_ui(t.z, t.z, mat.m10);
    mpz_sub(det.z, det.z, t.z);
    ASSERT_EQ(mpz_get_si(det.z), mat.steps % 2 == 0 ? 1 : -1);
    Mpz u, v, r0, r1;
    SetWide(u.z, p.u);
    SetWide(v.z, p.v);
    Reduce(mat, u.z, v.z, r0.z, r1.z);
    if (mat.steps > 0) {
      ASSERT_GT(mpz_cmp(r0.z, r1.z), 0);
      ASSERT_GT(mpz_sgn(r1.z), 0);
    }
    if (i < kRandom) {
      bits += 128.0 - static_cast<double>(mpz_sizeinbase(r0.z, 2));
    }
    // The same matrix on the numbers extended by 64 low bits, at the extremes of those bits.
    for (int low = 0; low < (mat.steps > 0 ? 4 : 0); ++low) {
      Mpz eu, ev;
      mpz_mul_2exp(eu.z, u.z, 64);
      mpz_mul_2exp(ev.z, v.z, 64);
      if (low & 1) mpz_add_ui(eu.z, eu.z, ~0ul);
      if (low & 2) mpz_add_ui(ev.z, ev.z, ~0ul);
      Reduce(mat, eu.z, ev.z, r0.z, r1.z);
      ASSERT_GT(mpz_sgn(r0.z), 0) << low;
      ASSERT_GT(mpz_sgn(r1.z), 0) << low;
    }
  }
  EXPECT_GT(bits / kRandom, 60.0);
}

Limbs Fibonacci(unsigned long index) {
  Mpz f;
  mpz_fib_ui(f.z, index);
  return f.Get(mpz_size(f.z));
}

// Against mpz_invert over sizes from one limb to far past the sizes that matter, for inputs
// whose Euclidean sequences stress different paths: random, all-ones and power-of-two limbs,
// Fibonacci pairs (every quotient 1), a tiny or a huge quotient first or amid small ones, a above
// m, and pairs with a common factor; on both sides of the half-gcd's thresholds.
TEST(ModInverseKernel, MatchesGmpAtManySizesAndShapes) {
  std::mt19937_64 rng(2048);
  auto random = [&](size_t n) {
    Limbs v(n);
    for (auto& x : v) x = rng();
    if (v[n - 1] == 0) v[n - 1] = 1;
    return v;
  };
  auto ones = [](size_t n) { return Limbs(n, ~k::Limb{0}); };
  auto power = [](size_t n, int bit) {
    Limbs v(n, 0);
    v[n - 1] = k::Limb{1} << bit;
    return v;
  };
  struct Shape {
    const char* name;
    std::function<void(size_t n, Limbs& a, Limbs& m)> make;
  };
  const Shape shapes[] = {
      {"random", [&](size_t n, Limbs& a, Limbs& m) { m = random(n), a = random(n); }},
      {"a shorter",
       [&](size_t n, Limbs& a, Limbs& m) { m = random(n), a = random(1 + rng() % n); }},
      {"a above m", [&](size_t n, Limbs& a, Limbs& m) { m = random(n), a = random(2 * n + 1); }},
      {"all ones m",
       [&](size_t n, Limbs& a, Limbs& m) {
         m = ones(n);
         a = random(n);
       }},
      {"all ones a",
       [&](size_t n, Limbs& a, Limbs& m) {
         m = random(n);
         m[n - 1] |= k::Limb{1} << 63;
         a = ones(n);
       }},
      {"power of two m",
       [&](size_t n, Limbs& a, Limbs& m) {
         m = power(n, static_cast<int>(rng() % 64));
         a = random(n);
         a[0] |= 1;
       }},
      {"power of two plus one",
       [&](size_t n, Limbs& a, Limbs& m) {
         m = power(n, 63);
         m[0] |= 1;
         a = random(n);
       }},
      {"m - 1 and m + 1",
       [&](size_t n, Limbs& a, Limbs& m) {
         m = random(n);
         m[0] = (m[0] | 3) & ~k::Limb{4};  // no carry or borrow out of the low limb
         a = m;
         a[0] = rng() % 2 == 0 ? m[0] - 1 : m[0] + 1;
       }},
      {"one, or a multiple of m plus one",
       [&](size_t n, Limbs& a, Limbs& m) {
         m = random(n);
         Mpz zm(m), za;
         mpz_mul_ui(za.z, zm.z, rng() % 4);
         mpz_add_ui(za.z, za.z, 1);
         a = za.Get(mpz_size(za.z));
       }},
      {"Fibonacci",
       [&](size_t n, Limbs& a, Limbs& m) {
         const unsigned long index = 93 * n - rng() % 60;
         m = Fibonacci(index);
         a = Fibonacci(index - 1 - rng() % 2);
       }},
      {"power of two minus one",
       [&](size_t n, Limbs& a, Limbs& m) {
         m = ones(n);
         m[n - 1] >>= rng() % 63;
         a = random(n);
         a[n - 1] >>= 63;
       }},
      {"a huge quotient amid small ones",
       [&](size_t n, Limbs& a, Limbs& m) {
         // Built from its quotients: mostly 1 to 3, one of about n / 2 limbs somewhere.
         Mpz r0, r1, q(random(n / 2 + 1));
         mpz_set_ui(r0.z, 1 + rng() % 5);        // the common factor, mostly above 1
         const size_t at = rng() % (n / 2 + 1);  // the length where the huge one comes
         bool placed = false;
         while (mpz_size(r0.z) < n) {
           // (r0, r1) := (q r0 + r1, r0)
           mpz_swap(r0.z, r1.z);
           if (!placed && mpz_size(r1.z) >= at) {
             mpz_addmul(r0.z, q.z, r1.z);
             placed = true;
           } else {
             mpz_addmul_ui(r0.z, r1.z, 1 + rng() % 3);
           }
         }
         m = r0.Get(mpz_size(r0.z));
         a = r1.Get(std::max<size_t>(1, mpz_size(r1.z)));
       }},
      {"common factor", [&](size_t n, Limbs& a, Limbs& m) {
         Mpz g(random(1 + n / 3)), x(random(n)), y(random(n)), za, zm;
         mpz_mul(za.z, g.z, x.z);
         mpz_mul(zm.z, g.z, y.z);
         if (mpz_cmp_ui(g.z, 1) == 0) mpz_mul_2exp(zm.z, zm.z, 1), mpz_mul_2exp(za.z, za.z, 1);
         a = za.Get(mpz_size(za.z));
         m = zm.Get(mpz_size(zm.z));
       }}};
  std::vector<size_t> sizes;
  for (size_t n = 1; n <= 70; ++n) sizes.push_back(n);
  for (size_t n : {96, 128, 129, 300}) sizes.push_back(n);
  // Both sides of the half-gcd, and a few levels into its recursion.
  const size_t half = k::kModInverseHgcdThreshold;
  for (size_t n :
       {half - 1, half, half + 1, 2 * half + 7, k::kHgcdThreshold + 1, 2 * k::kHgcdThreshold + 5}) {
    sizes.push_back(n);
  }
  // Long enough for quotients of thousands of limbs and several rounds of the half-gcd.
  if (!numerion_testing::kSanitized) {
    sizes.push_back(6 * k::kHgcdThreshold);
    sizes.push_back(5000);
  }
  int inverses = 0, none = 0;
  for (const Shape& shape : shapes) {
    for (size_t n : sizes) {
      for (int rep = 0; rep < (n <= 70 ? 4 : 1); ++rep) {
        Limbs a, m;
        shape.make(n, a, m);
        if (m.size() == 1 && m[0] < 2) m[0] = 2;
        Mpz za(a), zm(m), expected;
        const bool exists = mpz_invert(expected.z, za.z, zm.z) != 0;
        Limbs x(m.size());
        ASSERT_EQ(k::ModInverse(x, a, m), exists) << shape.name << " " << n;
        if (exists) {
          ASSERT_EQ(x, expected.Get(m.size())) << shape.name << " " << n;
          ++inverses;
        } else {
          ++none;
        }
      }
    }
  }
  EXPECT_GT(inverses, 1000);
  EXPECT_GT(none, 200);
}

}  // namespace
