// The kernels of the primality test on their own: the strong Lucas test against its definition
// (its known pseudoprimes pass it, and nothing else composite does), and rounds to fixed bases.
#include <gtest/gtest.h>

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
