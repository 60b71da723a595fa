// The kernels of the primality test on their own: the strong Lucas test against its definition
// (its known pseudoprimes pass it, and nothing else composite does), and rounds to fixed bases.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "numerion/kernels/prime.h"
#include "numerion/testing/gmp_oracle.h"

namespace {

namespace k = bigarith::kernels;
using numerion_testing::Limbs;
using numerion_testing::Mpz;

Limbs LimbsOf(const char* decimal) {
  Mpz z;
  mpz_set_str(z.z, decimal, 10);
  return z.Get(mpz_size(z.z));
}

// The strong Lucas test straight from its definition, in Z_n[x] / (x^2 - x + Q): x^m = U_m x -
// Q U_(m-1), so U_m is the coefficient of x and V_m = U_m + 2 (constant term).
bool ReferenceStrongLucas(const mpz_t n, long* d_used) {
  if (mpz_perfect_square_p(n)) return false;
  Mpz d;
  for (long v = 5;; v = v > 0 ? -(v + 2) : -v + 2) {
    mpz_set_si(d.z, v);
    const int j = mpz_jacobi(d.z, n);
    if (j == -1) break;
    if (j == 0 && mpz_cmpabs_ui(n, static_cast<unsigned long>(std::labs(v))) > 0) return false;
  }
  *d_used = mpz_get_si(d.z);
  const long q = (1 - *d_used) / 4;
  // (a x + b)(c x + e) with x^2 = x - Q.
  auto mul = [&](mpz_t a, mpz_t b, const mpz_t c, const mpz_t e) {
    Mpz ac, t, u;
    mpz_mul(ac.z, a, c);
    mpz_mul(t.z, a, e);
    mpz_addmul(t.z, b, c);
    mpz_add(t.z, t.z, ac.z);  // x coefficient: ae + bc + ac
    mpz_mul(u.z, b, e);
    if (q >= 0) {
      mpz_submul_ui(u.z, ac.z, static_cast<unsigned long>(q));
    } else {
      mpz_addmul_ui(u.z, ac.z, static_cast<unsigned long>(-q));
    }
    mpz_mod(a, t.z, n);
    mpz_mod(b, u.z, n);
  };
  Mpz e;
  mpz_add_ui(e.z, n, 1);
  const auto s = mpz_scan1(e.z, 0);
  mpz_tdiv_q_2exp(e.z, e.z, s);
  Mpz a, b, xa, xb;  // a x + b := x^e
  mpz_set_ui(b.z, 1);
  mpz_set_ui(xa.z, 1);
  for (auto i = mpz_sizeinbase(e.z, 2); i-- > 0;) {
    mul(a.z, b.z, a.z, b.z);
    if (mpz_tstbit(e.z, i)) mul(a.z, b.z, xa.z, xb.z);
  }
  if (mpz_sgn(a.z) == 0) return true;  // U_e = 0
  for (mp_bitcnt_t r = 0; r < s; ++r) {
    Mpz v;
    mpz_add(v.z, a.z, b.z);
    mpz_add(v.z, v.z, b.z);
    mpz_mod(v.z, v.z, n);
    if (mpz_sgn(v.z) == 0) return true;
    mul(a.z, b.z, a.z, b.z);
  }
  return false;
}

TEST(PrimeTest, StrongLucasAgainstTheQuotientRing) {
  // Primes and composites of one to 33 limbs, through the fixed-length and the general
  // Montgomery products, with D = 5 (Q = -1, its powers only a sign) on both sides of the length
  // where it leaves its own chain for the squares, and the other D.
  std::mt19937_64 rng(17);
  int with_unit_q = 0, with_unit_q_long = 0, with_other_q = 0;
  const size_t sizes[] = {
      1, 2, 3, 8, 9, 16, 17, k::kLucasSquaresThreshold - 1, k::kLucasSquaresThreshold, 32, 33};
  for (size_t limbs : sizes) {
    for (int i = 0; i < (limbs < 16 ? 4 : 2); ++i) {
      Mpz p, c;
      for (size_t b = 0; b < 64 * limbs - 1; ++b) {
        if (rng() & 1) mpz_setbit(p.z, b);
      }
      mpz_setbit(p.z, 64 * limbs - 1);
      mpz_nextprime(p.z, p.z);
      // An odd number of the same length, almost always composite.
      mpz_tdiv_q_ui(c.z, p.z, 3);
      mpz_setbit(c.z, 0);
      for (const Mpz* n : {&p, &c}) {
        if (mpz_size(n->z) != limbs) continue;
        long d = 0;
        const bool expected = ReferenceStrongLucas(n->z, &d);
        if (mpz_probab_prime_p(n->z, 25) != 0) {
          ++(d != 5                              ? with_other_q
             : limbs < k::kLucasSquaresThreshold ? with_unit_q
                                                 : with_unit_q_long);
        }
        k::PrimeTest test(n->Get(limbs));
        EXPECT_EQ(test.StrongLucas(), expected) << limbs << " limbs, D = " << d;
      }
    }
  }
  EXPECT_GT(with_unit_q, 0);
  EXPECT_GT(with_unit_q_long, 0);
  EXPECT_GT(with_other_q, 0);
}

TEST(PrimeTest, StrongLucasAgainstTheQuotientRingForEverySmallN) {
  // Every odd n from 5 on: D above n, n + 1 a high power of two, Q = 2, -2, 3, ... and the few
  // pseudoprimes among them.
  int passed_composites = 0;
  for (unsigned long v = 5; v < 60000; v += 2) {
    Mpz n;
    mpz_set_ui(n.z, v);
    long d = 0;
    const bool expected = ReferenceStrongLucas(n.z, &d);
    if (expected && mpz_probab_prime_p(n.z, 25) == 0) ++passed_composites;
    k::PrimeTest test(Limbs{v});
    ASSERT_EQ(test.StrongLucas(), expected) << v << ", D = " << d;
  }
  EXPECT_GT(passed_composites, 0);
}

TEST(PrimeTest, StrongLucasMatchesItsDefinition) {
  struct Case {
    const char* n;
    bool passes;
  } cases[] = {
      {"5", true},
      {"7", true},
      {"11", true},
      {"13", true},
      {"65537", true},
      {"2305843009213693951", true},          // 2^61 - 1
      {"618970019642690137449562111", true},  // 2^89 - 1: n + 1 a power of two
      {"18446744073709551557", true},
      {"340282366920938463463374607431768211507", true},
      // The strong Lucas pseudoprimes with Selfridge's parameters below 25,000.
      {"5459", true},
      {"5777", true},
      {"10877", true},
      {"16109", true},
      {"18971", true},
      {"22499", true},
      // Other composites, strong pseudoprimes to small bases among them, and squares.
      {"9", false},
      {"25", false},
      {"2047", false},
      {"3277", false},
      {"1194649", false},
      {"3215031751", false},
      {"3825123056546413051", false},
      {"18446744073709551617", false},
  };
  for (const Case& c : cases) {
    k::PrimeTest test(LimbsOf(c.n));
    EXPECT_EQ(test.StrongLucas(), c.passes) << c.n;
  }
}

TEST(PrimeTest, StrongBaseAgainstKnownPseudoprimes) {
  // 2047 is a strong pseudoprime to base 2 but not to 3; 3215031751 to 2, 3, 5 and 7 but not 11.
  k::PrimeTest t2047(LimbsOf("2047"));
  EXPECT_TRUE(t2047.StrongBase(Limbs{2}));
  EXPECT_FALSE(t2047.StrongBase(Limbs{3}));
  k::PrimeTest t(LimbsOf("3215031751"));
  for (k::Limb b : {2, 3, 5, 7}) EXPECT_TRUE(t.StrongBase(Limbs{b})) << b;
  EXPECT_FALSE(t.StrongBase(Limbs{11}));
  // A prime passes every base.
  k::PrimeTest p(LimbsOf("998244353"));
  for (k::Limb b : {2, 3, 1000, 998244351}) EXPECT_TRUE(p.StrongBase(Limbs{b})) << b;
}

}  // namespace
