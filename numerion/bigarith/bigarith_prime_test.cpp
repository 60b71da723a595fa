// The primality test: primes always pass, and composites, strong pseudoprimes to many bases
// included, are caught.
#include <gmp.h>
#include <gtest/gtest.h>

#include <vector>

#include "numerion/BigArith.h"
#include "numerion/kernels/thread_pool.h"
#include "numerion/kernels/tune.h"
#include "numerion/testing/bignum_fixtures.h"

namespace {

BigNum FromMpz(const mpz_t z) {
  Bytes b((mpz_sizeinbase(z, 2) + 7) / 8);
  size_t count = 0;
  mpz_export(b.data(), &count, -1, 1, 0, 0, z);
  b.resize(count == 0 ? 1 : count);
  return NumOf(b);
}

TEST(IsProbablePrime, NoTrialsIsFalse) {
  const BigNum n = Dec("65537");
  EXPECT_FALSE(IsProbablePrime(n, 0));
  EXPECT_FALSE(IsProbablePrime(n, -3));
}

TEST(IsProbablePrime, PrimesPass) {
  const char* primes[] = {
      "65633",                                    // n - 1 = 2051 * 2^5
      "70913",                                    // n - 1 = 277 * 2^8: one whole byte
      "65537",                                    // n - 1 = 2^16: two whole bytes
      "998244353",                                // n - 1 = 119 * 2^23
      "4294967291",                               // s = 1
      "2305843009213693951",                      // 2^61 - 1
      "618970019642690137449562111",              // 2^89 - 1
      "170141183460469231731687303715884105727",  // 2^127 - 1
      "18446744073709551557",                     // just below 2^64
      "340282366920938463463374607431768211507",  // just above 2^128
  };
  for (const char* p : primes) {
    const BigNum n = Dec(p);
    EXPECT_TRUE(IsProbablePrime(n, 5)) << p;
  }
}

// Every prime from 256 to beyond 65,536 passes every time: before, a drawn base of 0 or a
// multiple of n failed about 2 tests in 100 for 257.
TEST(IsProbablePrime, SmallPrimesAlwaysPass) {
  constexpr uint32_t kLimit = 66000;
  std::vector<bool> composite(kLimit, false);
  for (uint32_t i = 2; i * i < kLimit; ++i) {
    if (!composite[i]) {
      for (uint32_t j = i * i; j < kLimit; j += i) composite[j] = true;
    }
  }
  int failures = 0;
  for (uint32_t p = 256; p < kLimit; ++p) {
    if (composite[p]) continue;
    BigNum n;
    BigAlloc(n, 3);
    n.Digits = {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                static_cast<uint8_t>(p >> 16)};
    BigTrim(n);
    if (!IsProbablePrime(n, 5)) ++failures;
  }
  EXPECT_EQ(failures, 0);
  for (const char* p : {"257", "263", "65537", "65539"}) {
    const BigNum n = Dec(p);
    int fails = 0;
    for (int i = 0; i < 500; ++i) fails += IsProbablePrime(n, 5) ? 0 : 1;
    EXPECT_EQ(fails, 0) << p;
  }
  // Small n, whose bases are mostly multiples or repeats.
  for (const char* p : {"2", "3", "5", "7", "251"}) EXPECT_TRUE(IsProbablePrime(Dec(p), 5)) << p;
}

TEST(IsProbablePrime, CompositesFail) {
  struct Case {
    const char* n;
    int32_t trials;
  } cases[] = {
      {"561", 5},  // Carmichael numbers
      {"41041", 5},
      {"62745", 5},
      {"825265", 5},
      {"321197185", 5},
      {"5394826801", 5},
      {"232250619601", 5},
      {"1105", 64},
      {"1729", 64},
      {"8911", 64},
      {"1000001", 5},               // 101 * 9901
      {"18446744073709551617", 5},  // 2^64 + 1
      {"2047", 64},                 // strong pseudoprimes to base 2
      {"3277", 64},
      {"49141", 64},
      {"1194649", 5},  // 1093^2 and 3511^2: squares, strong pseudoprimes to base 2
      {"12327121", 5},
      {"5459", 5},  // strong Lucas pseudoprimes, caught by the bases
      {"5777", 5},
      {"10877", 5},
      {"1373653", 64},                    // to bases 2 and 3
      {"25326001", 64},                   // 2, 3 and 5
      {"3215031751", 64},                 // 2, 3, 5 and 7
      {"3825123056546413051", 64},        // the bases up to 23
      {"3317044064679887385961981", 64},  // the bases up to 37
      {"256", 5},                         // even numbers
      {"65536", 5},
      {"1000000", 5},
      {"18446744073709551616", 5},
      {"340282366920938463463374607431768211456", 5},
      {"4294967297", 5},  // 641 * 6700417
      {"65535", 5},
  };
  for (const auto& c : cases) {
    const BigNum n = Dec(c.n);
    EXPECT_FALSE(IsProbablePrime(n, c.trials)) << c.n;
  }
}

// Strong pseudoprimes to every small base: with the bases drawn from two bytes, 3825123056546413051
// passed five trials about 0.28% of the time and 3215031751 about 0.13%. With bases from all of
// 2 .. n - 2 and the Lucas test after them, no run lets them through, however few the trials.
TEST(IsProbablePrime, StrongPseudoprimesToSmallBasesNeverPass) {
  for (const char* c : {"3825123056546413051", "3215031751", "2152302898747", "3474749660383",
                        "341550071728321", "3317044064679887385961981"}) {
    const BigNum n = Dec(c);
    int passes = 0;
    for (int run = 0; run < 3000; ++run) passes += IsProbablePrime(n, 1) ? 1 : 0;
    for (int run = 0; run < 1000; ++run) passes += IsProbablePrime(n, 5) ? 1 : 0;
    EXPECT_EQ(passes, 0) << c;
  }
}

// Every odd number from 5 to 20,000 against trial division, one trial each, many times over:
// the smallest ranges of bases (2 .. 3 for 5) and the Lucas test's parameter search at its edges.
// 5777, 10877, 16109 and 18971 are strong Lucas pseudoprimes, so one of their few strong liars
// (4, 4, 4 and 48 of them) lets them through a one-trial run now and then: a composite may pass
// once in a while, never twice for the same number.
TEST(IsProbablePrime, SmallOddNumbersAgainstTrialDivision) {
  auto prime = [](uint32_t n) {
    for (uint32_t d = 3; d * d <= n; d += 2) {
      if (n % d == 0) return false;
    }
    return true;
  };
  int composites_passed = 0;
  for (uint32_t n = 5; n < 20000; n += 2) {
    BigNum num;
    BigAlloc(num, 2);
    num.Digits = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    BigTrim(num);
    if (prime(n)) {
      for (int run = 0; run < 3; ++run) ASSERT_TRUE(IsProbablePrime(num, 1)) << n;
    } else {
      int passed = 0;
      for (int run = 0; run < 3; ++run) passed += IsProbablePrime(num, 1) ? 1 : 0;
      ASSERT_LE(passed, 1) << n;
      composites_passed += passed;
    }
  }
  EXPECT_LE(composites_passed, 2);
  for (const char* even : {"2", "3"}) EXPECT_TRUE(IsProbablePrime(Dec(even), 1)) << even;
  for (const char* c : {"0", "1", "4", "6"}) EXPECT_FALSE(IsProbablePrime(Dec(c), 1)) << c;
}

TEST(IsProbablePrime, LargePrimesAndTheirProducts) {
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 20261221);
  mpz_t p, q, product;
  mpz_inits(p, q, product, nullptr);
  for (int i = 0; i < 3; ++i) {
    mpz_urandomb(p, state, 1024);
    mpz_setbit(p, 1023);
    mpz_nextprime(p, p);
    mpz_urandomb(q, state, 512);
    mpz_setbit(q, 511);
    mpz_nextprime(q, q);
    EXPECT_TRUE(IsProbablePrime(FromMpz(p), 5));
    EXPECT_TRUE(IsProbablePrime(FromMpz(q), 5));
    mpz_mul(product, p, q);
    EXPECT_FALSE(IsProbablePrime(FromMpz(product), 5));
    mpz_mul(product, q, q);
    EXPECT_FALSE(IsProbablePrime(FromMpz(product), 5));
  }
  mpz_clears(p, q, product, nullptr);
  gmp_randclear(state);
}

TEST(IsProbablePrime, ZeroTopBytesAreReadAsTheValue) {
  const BigNum n = Num({1, 1, 0, 0});  // 257
  EXPECT_TRUE(IsProbablePrime(n, 5));
  EXPECT_EQ(BytesOf(n), (Bytes{1, 1, 0, 0}));
  EXPECT_FALSE(IsProbablePrime(Num({0, 1, 0}), 5));
}

// From kPrimeThreadedLimbs on the trials run side by side: the same verdicts at every thread
// count, just below and from that length, for primes, plain composites and composites of the
// form p (2p - 1), for which a good share of the bases lie (so some trials pass and some fail).
TEST(IsProbablePrime, SameVerdictsWithTrialsSideBySide) {
  namespace threads = bigarith::kernels::threads;
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 20261222);
  mpz_t p, q, n;
  mpz_inits(p, q, n, nullptr);
  const size_t limbs = bigarith::kernels::kPrimeThreadedLimbs;
  for (size_t bits : {64 * limbs - 64, 64 * limbs, 64 * limbs + 300}) {
    mpz_urandomb(p, state, bits);
    mpz_setbit(p, bits - 1);
    mpz_nextprime(p, p);
    const BigNum prime = FromMpz(p);
    mpz_urandomb(q, state, bits / 2);
    mpz_setbit(q, bits / 2 - 1);
    mpz_nextprime(q, q);
    mpz_mul(n, p, q);
    const BigNum composite = FromMpz(n);
    // p (2p - 1) with both prime.
    mpz_urandomb(q, state, bits / 2);
    mpz_setbit(q, bits / 2 - 1);
    do {
      mpz_nextprime(q, q);
      mpz_mul_2exp(n, q, 1);
      mpz_sub_ui(n, n, 1);
    } while (mpz_probab_prime_p(n, 25) == 0);
    mpz_mul(n, n, q);
    const BigNum liars = FromMpz(n);
    for (size_t count : {1, 2, 7, 16}) {
      threads::SetCount(count);
      EXPECT_TRUE(IsProbablePrime(prime, 12)) << bits << " bits, " << count;
      EXPECT_FALSE(IsProbablePrime(composite, 12)) << bits << " bits, " << count;
      EXPECT_FALSE(IsProbablePrime(liars, 12)) << bits << " bits, " << count;
    }
  }
  threads::SetCount(0);
  mpz_clears(p, q, n, nullptr);
  gmp_randclear(state);
}

}  // namespace
