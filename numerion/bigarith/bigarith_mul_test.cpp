// Products, powers and the modular operations on the values and records that matter.
#include <gtest/gtest.h>

#include <cerrno>
#include <new>

#include "numerion/bigarith/MemoryBudget.h"
#include "numerion/testing/bignum_fixtures.h"

namespace {

std::string Dec(const BigNum& n) {
  BigNum copy = n;
  return BigToDecimal(copy);
}

// The value must come out normalized.
void ExpectNormalized(const BigNum& n) {
  ASSERT_EQ(n.Digits.size(), static_cast<size_t>(n.Size));
  ASSERT_GE(n.Size, 1);
  EXPECT_TRUE(n.Size == 1 || n.Digits.back() != 0) << HexOf(n);
}

TEST(BigMul, Products) {
  struct Case {
    const char *a, *b, *product;
  } cases[] = {
      {"0", "12345", "0"},
      {"12345", "0", "0"},
      {"255", "255", "65025"},
      {"4294967296", "4294967296", "18446744073709551616"},
      {"18446744073709551615", "18446744073709551615", "340282366920938463426481119284349108225"},
      {"12345678901234567890", "98765432109876543210", "1219326311370217952237463801111263526900"},
      {"1", "340282366920938463463374607431768211457", "340282366920938463463374607431768211457"},
      {"340282366920938463463374607431768211455", "340282366920938463463374607431768211455",
       "115792089237316195423570985008687907852589419931798687112530834793049593217025"},
  };
  for (const auto& c : cases) {
    BigNum a = ::Dec(c.a), b = ::Dec(c.b), p = Num({7, 7, 7});
    EXPECT_EQ(BigMul(a, b, p), 0);
    EXPECT_EQ(Dec(p), c.product) << c.a << " * " << c.b;
    ExpectNormalized(p);
    EXPECT_EQ(Dec(a), c.a);
    EXPECT_EQ(Dec(b), c.b);
  }
}

TEST(BigMul, ZeroTopBytesSquaresAndOperandsLeftAlone) {
  const BigNum five = Num({5, 0, 0}), three = Num({3});
  BigNum p;
  EXPECT_EQ(BigMul(five, three, p), 0);
  EXPECT_EQ(BytesOf(p), Bytes{15});
  EXPECT_EQ(BytesOf(five), (Bytes{5, 0, 0}));  // operands keep their stored bytes

  const BigNum zero = Num({0, 0, 0});
  EXPECT_EQ(BigMul(zero, three, p), 0);
  EXPECT_EQ(BytesOf(p), Bytes{0});

  // A and B the same record: the square.
  const BigNum big = ::Dec("123456789012345678901234567890");
  EXPECT_EQ(BigMul(big, big, p), 0);
  EXPECT_EQ(Dec(p), "15241578753238836750495351562536198787501905199875019052100");
  const BigNum big_padded = NumOf([&] {
    Bytes b = big.Digits;
    b.resize(b.size() + 9, 0);
    return b;
  }());
  EXPECT_EQ(BigMul(big_padded, big_padded, p), 0);
  EXPECT_EQ(Dec(p), "15241578753238836750495351562536198787501905199875019052100");
  ExpectNormalized(p);
}

TEST(BigPow, Powers) {
  struct Case {
    const char *a, *b, *power;
  } cases[] = {
      {"2", "10", "1024"},
      {"10", "0", "1"},
      {"0", "0", "1"},
      {"0", "5", "0"},
      {"1", "1000", "1"},
      {"7", "77", "118181386580595879976868414312001964434038548836769923458287039207"},
      {"2", "64", "18446744073709551616"},
      {"12", "3", "1728"},                      // an even base: the power of two is a shift
      {"1024", "7", "1180591620717411303424"},  // a power of two alone
      {"18446744073709551616", "2", "340282366920938463463374607431768211456"},
      {"18446744073709551615", "1", "18446744073709551615"},
  };
  for (const auto& c : cases) {
    BigNum a = ::Dec(c.a), b = ::Dec(c.b), p = Num({7, 7});
    EXPECT_EQ(BigPow(a, b, p), 0);
    EXPECT_EQ(Dec(p), c.power) << c.a << " ^ " << c.b;
    ExpectNormalized(p);
  }
  // A two-byte exponent.
  BigNum three = ::Dec("3"), e = ::Dec("256"), p;
  EXPECT_EQ(BigPow(three, e, p), 0);
  const std::string digits = Dec(p);
  EXPECT_EQ(digits.size(), 123u);
  EXPECT_EQ(digits.substr(0, 39), "139008452377144732764939786789661303114");
  // Exponent and base with zero bytes at the top.
  BigNum two = Num({2, 0, 0}), ten = Num({10, 0});
  EXPECT_EQ(BigPow(two, ten, p), 0);
  EXPECT_EQ(BytesOf(p), (Bytes{0, 4}));
  EXPECT_EQ(BytesOf(two), (Bytes{2, 0, 0}));
  EXPECT_EQ(BytesOf(ten), (Bytes{10, 0}));
}

TEST(BigPow, ResultsBeyondMemoryFailAtOnce) {
  struct Case {
    const char *a, *b;
  } cases[] = {
      {"2", "1000000000000"},         // 2^(10^12): 125 GB
      {"3", "18446744073709551616"},  // an exponent beyond 64 bits
      {"256", "2147483648"},          // more bytes than a record can count
      {"340282366920938463463374607431768211457", "100000000000"},
      {"6", "10000000000000"},  // even: odd part and shift together
  };
  for (const auto& c : cases) {
    BigNum a = ::Dec(c.a), b = ::Dec(c.b), p;
    EXPECT_EQ(BigPow(a, b, p), ENOMEM) << c.a << " ^ " << c.b;
  }
  // Bases 0 and 1 stay cheap for any exponent.
  BigNum zero = ::Dec("0"), one = ::Dec("1"), huge = ::Dec("1000000000000000000000000"), p;
  EXPECT_EQ(BigPow(zero, huge, p), 0);
  EXPECT_EQ(BytesOf(p), Bytes{0});
  EXPECT_EQ(BigPow(one, huge, p), 0);
  EXPECT_EQ(BytesOf(p), Bytes{1});
}

TEST(BigPowMod, Powers) {
  struct Case {
    const char *a, *b, *m;
    int32_t status;
    const char* result;
  } cases[] = {
      {"4", "13", "497", 0, "445"},
      {"2", "10", "1000", 0, "24"},
      {"10", "3", "7", 0, "6"},  // base larger than the modulus
      {"3", "0", "7", 0, "1"},
      {"0", "0", "7", 0, "1"},
      {"5", "3", "1", 0, "0"},
      {"5", "0", "1", 0, "1"},  // left unreduced
      {"0", "5", "7", 0, "0"},
      {"14", "5", "7", 0, "0"},
      {"2", "1000", "1000000007", 0, "688423210"},
      {"123456789", "987654321", "100000000000000000039", 0, "19257466454105916172"},
      {"3", "5", "0", 11, nullptr},
      {"0", "5", "0", 11, nullptr},
      {"0", "0", "0", 11, nullptr},
      {"2", "100", "18446744073709551616", 0, "0"},  // even modulus, power of two
      {"3", "200", "18446744073709551616", 0, "6627890308811632801"},
      {"3", "200", "18446744073709551617", 0, "3692059336915553444"},
  };
  for (const auto& c : cases) {
    BigNum a = ::Dec(c.a), b = ::Dec(c.b), m = ::Dec(c.m), d = Num({9, 9});
    EXPECT_EQ(BigPowMod(a, b, m, d), c.status) << c.a << "^" << c.b << " mod " << c.m;
    if (c.result) {
      EXPECT_EQ(Dec(d), c.result) << c.a << "^" << c.b << " mod " << c.m;
      ExpectNormalized(d);
    }
    EXPECT_EQ(Dec(a), c.a);
    EXPECT_EQ(Dec(b), c.b);
  }
}

TEST(BigPowMod, OperandsWithZeroTopBytes) {
  // The base and modulus are normalized in place, as the reduction does; the exponent is read.
  BigNum a = Num({10, 0, 0}), b = Num({3, 0}), m = Num({7, 0, 0, 0}), d;
  EXPECT_EQ(BigPowMod(a, b, m, d), 0);
  EXPECT_EQ(BytesOf(d), Bytes{6});
  EXPECT_EQ(BytesOf(a), Bytes{10});
  EXPECT_EQ(BytesOf(b), (Bytes{3, 0}));
  EXPECT_EQ(BytesOf(m), Bytes{7});
}

TEST(BigModInverse, Inverses) {
  struct Case {
    const char *a, *m;
    int32_t status;
    const char* inverse;
  } cases[] = {
      {"3", "11", 0, "4"},
      {"10", "17", 0, "12"},
      {"7", "5", 0, "3"},  // A larger than M
      {"6", "5", 0, "1"},
      {"1", "7", 0, "1"},
      {"1", "1", 0, "1"},
      {"1", "0", 0, "1"},  // the inverse of 1 is 1 for every M
      {"5", "1", 0, "1"},  // left unreduced for M = 1
      {"65537", "18446744073709551557", 0, "12403850005954384821"},
      {"4", "8", 11, nullptr},
      {"0", "7", 11, nullptr},
      {"0", "1", 11, nullptr},
      {"2", "0", 11, nullptr},
      {"0", "0", 11, nullptr},
      {"14", "7", 11, nullptr},
      {"18446744073709551557", "18446744073709551557", 11, nullptr},
      {"2", "18446744073709551616", 11, nullptr},
      {"3", "18446744073709551616", 0, "12297829382473034411"},
      {"18446744073709551615", "340282366920938463463374607431768211456", 0,
       "340282366920938463444927863358058659839"},
      {"340282366920938463463374607431768211455", "18446744073709551557", 0,
       "18165802281782365858"},
  };
  for (const auto& c : cases) {
    BigNum a = ::Dec(c.a), m = ::Dec(c.m), x = Num({9, 9});
    EXPECT_EQ(BigModInverse(a, m, x), c.status) << c.a << " mod " << c.m;
    if (c.inverse) {
      EXPECT_EQ(Dec(x), c.inverse) << c.a << " mod " << c.m;
      ExpectNormalized(x);
    }
    EXPECT_EQ(BytesOf(a), BytesOf(::Dec(c.a)));
    EXPECT_EQ(BytesOf(m), BytesOf(::Dec(c.m)));
  }
}

TEST(BigSubMod, Differences) {
  struct Case {
    const char *a, *b, *m;
    int32_t status;
    const char* result;
  } cases[] = {
      {"10", "3", "4", 0, "3"},
      {"3", "10", "4", 0, "1"},
      {"5", "5", "7", 0, "0"},
      {"5", "12", "7", 0, "0"},
      {"12", "5", "7", 0, "0"},
      {"0", "1", "18446744073709551616", 0, "18446744073709551615"},
      {"1", "340282366920938463463374607431768211456", "18446744073709551557", 0,
       "18446744073709548077"},
      {"3", "10", "1", 0, "0"},
      {"3", "10", "0", -1, "99"},  // D untouched
      {"10", "3", "0", -1, "99"},
  };
  for (const auto& c : cases) {
    BigNum a = ::Dec(c.a), b = ::Dec(c.b), m = ::Dec(c.m), d = ::Dec("99");
    EXPECT_EQ(BigSubMod(a, b, m, d), c.status) << c.a << " - " << c.b << " mod " << c.m;
    EXPECT_EQ(Dec(d), c.result) << c.a << " - " << c.b << " mod " << c.m;
    ExpectNormalized(d);
    EXPECT_EQ(Dec(a), c.a);
    EXPECT_EQ(Dec(b), c.b);
  }
  BigNum a = Num({3, 0}), b = Num({10}), zero = Num({0, 0}), d = Num({42, 0});
  EXPECT_EQ(BigSubMod(a, b, zero, d), -1);
  EXPECT_EQ(BytesOf(d), (Bytes{42, 0}));
}

TEST(BigDivModular, Quotients) {
  struct Case {
    const char *a, *b, *m;
    int32_t status;
    const char* result;
  } cases[] = {
      {"3", "4", "7", 0, "6"},
      {"5", "2", "9", 0, "7"},
      {"3", "2", "1", 0, "0"},
      {"1", "6", "9", 11, nullptr},
      {"3", "1", "0", 11, nullptr},
      {"3", "2", "0", 11, nullptr},
      {"0", "5", "7", 0, "0"},
      {"100", "1", "7", 0, "2"},
      {"12345678901234567890", "65537", "18446744073709551557", 0, "12759254383632989100"},
  };
  for (const auto& c : cases) {
    BigNum a = ::Dec(c.a), b = ::Dec(c.b), m = ::Dec(c.m), d = Num({9, 9});
    EXPECT_EQ(BigDivModular(a, b, m, d), c.status) << c.a << " / " << c.b << " mod " << c.m;
    if (c.result) {
      EXPECT_EQ(Dec(d), c.result) << c.a << " / " << c.b << " mod " << c.m;
      ExpectNormalized(d);
    }
    EXPECT_EQ(Dec(a), c.a);
    EXPECT_EQ(Dec(b), c.b);
  }
}

TEST(MemoryBudget, RefusesWhatTheMachineCannotHold) {
  const uint64_t available = bigarith::AvailableMemoryBytes();
  EXPECT_GT(available, uint64_t{1} << 20);
  EXPECT_LT(available, uint64_t{1} << 56);
  EXPECT_THROW(bigarith::EnsureMemoryFor(uint64_t{1} << 60), std::bad_alloc);
  EXPECT_NO_THROW(bigarith::EnsureMemoryFor(uint64_t{1} << 20));
}

}  // namespace
