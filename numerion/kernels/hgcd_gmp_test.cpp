// The half-gcd against its contract, checked with GMP: the matrix undoes the reduction and has
// determinant 1, the reduced pair sits just above the bound with a difference below it, and the
// entries stay below their bound; on the direct steps and through the recursion.
#include <gmp.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "numerion/kernels/hgcd.h"
#include "numerion/testing/gmp_oracle.h"

namespace k = bigarith::kernels;
namespace hd = bigarith::kernels::hgcd_detail;
using numerion_testing::kSanitized;
using numerion_testing::Limbs;
using numerion_testing::Mpz;

namespace {

Limbs Get(const Mpz& z) {
  return z.Get(mpz_size(z.z));
}

// Numbers whose Euclidean quotients are the given ones, the last remainder 1 (so coprime).
void FromQuotients(const std::vector<Mpz*>& quotients, Mpz& a, Mpz& b) {
  mpz_set_ui(a.z, 1);
  mpz_set_ui(b.z, 0);
  for (auto it = quotients.rbegin(); it != quotients.rend(); ++it) {
    // (a, b) := (q a + b, a)
    mpz_swap(a.z, b.z);
    mpz_addmul(a.z, (*it)->z, b.z);
  }
}

// Checks one call of Hgcd on (a, b) with the given recursion threshold; counts the calls that
// reduced.
void CheckHgcd(const Limbs& a_in, const Limbs& b_in, size_t threshold, const std::string& what,
               int& reduced) {
  hd::Nat a(a_in.begin(), a_in.end()), b(b_in.begin(), b_in.end());
  a.resize(k::NormLength(a));
  b.resize(k::NormLength(b));
  const size_t n = std::max(a.size(), b.size());
  const size_t s = n / 2 + 1;
  Mpz za(a_in), zb(b_in), bound, diff;
  mpz_setbit(bound.z, s * 64);
  mpz_sub(diff.z, za.z, zb.z);
  mpz_abs(diff.z, diff.z);
  const bool can =
      mpz_cmp(za.z, bound.z) >= 0 && mpz_cmp(zb.z, bound.z) >= 0 && mpz_cmp(diff.z, bound.z) >= 0;
  hd::Matrix mat;
  const bool done = hd::Hgcd(a, b, mat, threshold);
  ASSERT_EQ(done, can) << what;
  Mpz m00(mat.m00), m01(mat.m01), m10(mat.m10), m11(mat.m11), ra(a), rb(b), t, u;
  reduced += done ? 1 : 0;
  if (!done) {
    EXPECT_EQ(mpz_cmp(ra.z, za.z), 0) << what;
    EXPECT_EQ(mpz_cmp(rb.z, zb.z), 0) << what;
    EXPECT_TRUE(mpz_cmp_ui(m00.z, 1) == 0 && mpz_sgn(m01.z) == 0 && mpz_sgn(m10.z) == 0 &&
                mpz_cmp_ui(m11.z, 1) == 0)
        << what;
    return;
  }
  // Normalized outputs, as the callers rely on.
  for (const hd::Nat* x : {&a, &b, &mat.m00, &mat.m01, &mat.m10, &mat.m11}) {
    ASSERT_TRUE(x->empty() || x->back() != 0) << what;
  }
  mpz_mul(t.z, m00.z, m11.z);
  mpz_submul(t.z, m01.z, m10.z);
  ASSERT_EQ(mpz_cmp_ui(t.z, 1), 0) << what << ": determinant";
  mpz_mul(t.z, m00.z, ra.z);
  mpz_addmul(t.z, m01.z, rb.z);
  ASSERT_EQ(mpz_cmp(t.z, za.z), 0) << what << ": first row";
  mpz_mul(t.z, m10.z, ra.z);
  mpz_addmul(t.z, m11.z, rb.z);
  ASSERT_EQ(mpz_cmp(t.z, zb.z), 0) << what << ": second row";
  ASSERT_GE(mpz_cmp(ra.z, bound.z), 0) << what;
  ASSERT_GE(mpz_cmp(rb.z, bound.z), 0) << what;
  mpz_sub(diff.z, ra.z, rb.z);
  mpz_abs(diff.z, diff.z);
  ASSERT_LT(mpz_cmp(diff.z, bound.z), 0) << what << ": not reduced";
  Mpz entry_bound;
  mpz_setbit(entry_bound.z, (n - s) * 64);
  for (const Mpz* m : {&m00, &m01, &m10, &m11}) {
    ASSERT_LT(mpz_cmp(m->z, entry_bound.z), 0) << what << ": entry too large";
  }
}

struct Shape {
  const char* name;
  std::function<void(size_t n, std::mt19937_64& rng, Limbs& a, Limbs& b)> make;
};

Limbs Random(size_t n, std::mt19937_64& rng) {
  Limbs v(n);
  for (auto& x : v) x = rng();
  if (v[n - 1] == 0) v[n - 1] = 1;
  return v;
}

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"random", [](size_t n, std::mt19937_64& rng, Limbs& a,
                    Limbs& b) { a = Random(n, rng), b = Random(n, rng); }},
      {"b shorter", [](size_t n, std::mt19937_64& rng, Limbs& a,
                       Limbs& b) { a = Random(n, rng), b = Random(1 + rng() % n, rng); }},
      {"close",  // a - b of a few limbs: the first quotient is 1, the next large
       [](size_t n, std::mt19937_64& rng, Limbs& a, Limbs& b) {
         a = Random(n, rng);
         b = a;
         for (size_t i = 0; i < 1 + rng() % (n / 2 + 1); ++i) b[i] = rng();
       }},
      {"all ones and power of two",
       [](size_t n, std::mt19937_64& rng, Limbs& a, Limbs& b) {
         a = Limbs(n, ~k::Limb{0});
         b = Limbs(n > 1 ? n - rng() % 2 : 1, 0);
         b.back() = k::Limb{1} << (rng() % 64);
         if (rng() % 2) b[0] |= 1;
       }},
      {"Fibonacci",  // every quotient 1: the longest chain of steps
       [](size_t n, std::mt19937_64& rng, Limbs& a, Limbs& b) {
         Mpz f0, f1;
         const unsigned long index = 93 * n - rng() % 60;
         mpz_fib2_ui(f1.z, f0.z, index);
         a = Get(f1), b = Get(f0);
         if (rng() % 2) std::swap(a, b);
       }},
      {"one huge quotient",  // small quotients around one of about n / 3 limbs
       [](size_t n, std::mt19937_64& rng, Limbs& a, Limbs& b) {
         std::vector<Mpz> q(2 * n + 1);
         std::vector<Mpz*> qs;
         for (auto& x : q) {
           mpz_set_ui(x.z, 1 + rng() % 4);
           qs.push_back(&x);
         }
         Mpz big(Random(n / 3 + 1, rng));
         mpz_set(q[rng() % q.size()].z, big.z);
         Mpz za, zb;
         FromQuotients(qs, za, zb);
         a = Get(za), b = Get(zb);
       }},
  };
  return shapes;
}

// The direct steps (sizes below the threshold) and the recursion (a low threshold, so that
// moderate sizes go several levels deep), on every shape.
TEST(Hgcd, KeepsItsContractOnEveryShape) {
  std::mt19937_64 rng(5);
  int reduced = 0;
  std::vector<size_t> sizes;
  for (size_t n = 1; n <= 40; ++n) sizes.push_back(n);
  for (size_t n : {63, 64, 65, 100, 127, 128, 129, 200}) sizes.push_back(n);
  for (size_t threshold : {size_t{4}, size_t{9}, size_t{32}, k::kHgcdThreshold}) {
    for (const Shape& shape : Shapes()) {
      for (size_t n : sizes) {
        for (int rep = 0; rep < 3; ++rep) {
          Limbs a, b;
          shape.make(n, rng, a, b);
          CheckHgcd(a, b, threshold,
                    std::string(shape.name) + " n=" + std::to_string(n) +
                        " threshold=" + std::to_string(threshold),
                    reduced);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
  EXPECT_GT(reduced, 2000);
}

// Around and well past the default threshold, where the recursion does the work in use.
TEST(Hgcd, KeepsItsContractPastTheThreshold) {
  std::mt19937_64 rng(6);
  int reduced = 0;
  const size_t t = k::kHgcdThreshold;
  std::vector<size_t> sizes = {t - 1, t, t + 1, 2 * t + 3};
  if (!kSanitized) sizes.push_back(5 * t);
  for (const Shape& shape : Shapes()) {
    for (size_t n : sizes) {
      Limbs a, b;
      shape.make(n, rng, a, b);
      CheckHgcd(a, b, t, std::string(shape.name) + " n=" + std::to_string(n), reduced);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GE(reduced, 4 * static_cast<int>(sizes.size()));
}

}  // namespace
