#include <gtest/gtest.h>

#include <array>
#include <set>

#include "numerion/testing/bignum_fixtures.h"

namespace {

TEST(BigAlloc, GivesFreshZeroBytes) {
  BigNum n = Num({9, 9, 9, 9});
  BigAlloc(n, 2);
  EXPECT_EQ(BytesOf(n), (Bytes{0, 0}));
  BigAlloc(n, 5);
  EXPECT_EQ(BytesOf(n), (Bytes{0, 0, 0, 0, 0}));
}

TEST(BigTrim, DropsTopZerosKeepingOneByte) {
  struct Case {
    Bytes in, out;
  } cases[] = {
      {{0, 0, 0}, {0}},
      {{5}, {5}},
      {{0}, {0}},
      {{5, 0}, {5}},
      {{0, 1}, {0, 1}},
      {{1, 0, 2, 0, 0}, {1, 0, 2}},
      {{7, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {7}},
  };
  for (const auto& c : cases) {
    BigNum n = NumOf(c.in);
    BigTrim(n);
    EXPECT_EQ(BytesOf(n), c.out);
  }
  BigNum never;
  BigTrim(never);
  EXPECT_EQ(never.Size, 0);
  EXPECT_TRUE(never.Digits.empty());
}

TEST(BigCopy, CopiesBytesAndSizeIntoAnIndependentArray) {
  const BigNum source = Num({1, 2, 0});
  BigNum destination = Num({9, 9, 9, 9, 9});
  BigCopy(source, destination);
  EXPECT_EQ(BytesOf(destination), (Bytes{1, 2, 0}));
  destination.Digits[0] = 42;
  EXPECT_EQ(source.Digits[0], 1);

  BigCopy(destination, destination);
  EXPECT_EQ(BytesOf(destination), (Bytes{42, 2, 0}));

  BigNum never;
  BigCopy(never, destination);
  EXPECT_EQ(destination.Size, 0);
  EXPECT_TRUE(destination.Digits.empty());
}

TEST(BigIsZero, TrimsAndTests) {
  struct Case {
    Bytes in;
    bool zero;
    Bytes after;
  } cases[] = {
      {{0}, true, {0}},     {{0, 0, 0}, true, {0}},
      {{1}, false, {1}},    {{0, 1}, false, {0, 1}},
      {{1, 0}, false, {1}}, {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    BigNum n = NumOf(c.in);
    EXPECT_EQ(BigIsZero(n), c.zero);
    EXPECT_EQ(BytesOf(n), c.after);
  }
}

TEST(BigCompare, EqualGreaterLessAndWhatTheyLeave) {
  struct Case {
    Bytes a, b;
    int order;  // sign of a - b
    Bytes a_after, b_after;
  } cases[] = {
      {{5, 0}, {5}, 0, {5}, {5}},         // sizes differ: both trimmed
      {{0, 1}, {255}, 1, {0, 1}, {255}},  // longer is larger
      {{255}, {0, 1}, -1, {255}, {0, 1}},
      {{5, 0}, {3, 0}, 1, {5, 0}, {3, 0}},  // equal sizes: not trimmed
      {{1, 2}, {2, 1}, 1, {1, 2}, {2, 1}},  // decided by the top byte
      {{2, 1}, {1, 1}, 1, {2, 1}, {1, 1}},  // decided by the low byte
      {{7, 7, 7}, {7, 7, 7}, 0, {7, 7, 7}, {7, 7, 7}},
      {{0, 0, 0}, {0}, 0, {0}, {0}},
      {{9, 0, 0}, {0, 1}, -1, {9}, {0, 1}},  // trimming turns the order around
      {{200}, {100, 0, 0}, 1, {200}, {100}},
  };
  for (const auto& c : cases) {
    using Fn = bool (*)(BigNum&, BigNum&);
    const std::array<std::pair<Fn, bool>, 3> checks = {
        {{BigEqual, c.order == 0}, {BigGreater, c.order > 0}, {BigLess, c.order < 0}}};
    for (const auto& [fn, expected] : checks) {
      BigNum a = NumOf(c.a), b = NumOf(c.b);
      EXPECT_EQ(fn(a, b), expected)
          << ::testing::PrintToString(c.a) << " vs " << ::testing::PrintToString(c.b);
      EXPECT_EQ(BytesOf(a), c.a_after);
      EXPECT_EQ(BytesOf(b), c.b_after);
    }
  }
}

TEST(BigCompare, NeverAssignedRecordsAreEqual) {
  BigNum a, b;
  EXPECT_TRUE(BigEqual(a, b));
  EXPECT_EQ(a.Size, 0);
  EXPECT_EQ(b.Size, 0);
}

TEST(BigShiftLeftBytes, MultipliesByPowersOf256) {
  struct Case {
    Bytes in;
    int32_t k;
    Bytes out;
  } cases[] = {
      {{0}, 2, {0, 0, 0}},  // zero becomes k + 1 zero bytes
      {{1, 2}, 1, {0, 1, 2}},     {{1, 2}, 0, {1, 2}},
      {{255}, 3, {0, 0, 0, 255}}, {{5, 0}, 1, {0, 5, 0}},
  };
  for (const auto& c : cases) {
    BigNum n = NumOf(c.in);
    BigShiftLeftBytes(n, c.k);
    EXPECT_EQ(BytesOf(n), c.out);
  }
}

TEST(BigShiftRightBytes, DividesByPowersOf256) {
  struct Case {
    Bytes in;
    int32_t k;
    Bytes out;
  } cases[] = {
      {{1, 2, 3}, 1, {2, 3}}, {{1, 2, 3}, 2, {3}},    {{1, 2}, 2, {0}}, {{1, 2}, 7, {0}},
      {{1, 2}, 0, {1, 2}},    {{1, 0, 0}, 1, {0, 0}},  // top zeros are not dropped
  };
  for (const auto& c : cases) {
    BigNum n = NumOf(c.in);
    BigShiftRightBytes(n, c.k);
    EXPECT_EQ(BytesOf(n), c.out);
  }
}

TEST(BigAddSmall, CarriesAndLeavesOperand) {
  struct Case {
    Bytes in;
    uint8_t v;
    Bytes out;
  } cases[] = {
      {{255, 255}, 1, {0, 0, 1}}, {{1, 2}, 0, {1, 2}}, {{254}, 1, {255}},
      {{255, 0}, 1, {0, 1}},      {{0, 0}, 5, {5, 0}}, {{200, 3}, 100, {44, 4}},
      {{255}, 255, {254, 1}},     {{0}, 0, {0}},
  };
  for (const auto& c : cases) {
    const BigNum n = NumOf(c.in);
    EXPECT_EQ(BytesOf(BigAddSmall(n, c.v)), c.out);
    EXPECT_EQ(BytesOf(n), c.in);
  }
}

TEST(BigMulSmall, ExactUpTo65535) {
  struct Case {
    Bytes in;
    int32_t m;
    Bytes out;
  } cases[] = {
      {{255, 255, 255}, 511, {1, 254, 255, 254, 1}},  // final carry 510 takes two bytes
      {{1, 2, 3}, 0, {0, 0, 0}},                      // m = 0 keeps Size
      {{0}, 7, {0}},
      {{255, 255}, 65535, {1, 0, 254, 255}},
      {{2, 0}, 3, {6, 0}},
      {{128}, 2, {0, 1}},
      {{10}, 1, {10}},
      {{255}, 256, {0, 255}},
  };
  for (const auto& c : cases) {
    const BigNum n = NumOf(c.in);
    EXPECT_EQ(BytesOf(BigMulSmall(n, c.m)), c.out);
    EXPECT_EQ(BytesOf(n), c.in);
  }
}

TEST(BigRandomFill, KeepsSizeAndLeavesNeverAssignedAlone) {
  BigNum never;
  BigRandomFill(never);
  EXPECT_EQ(never.Size, 0);
  EXPECT_TRUE(never.Digits.empty());

  BigNum four = Num({1, 2, 3, 4});
  BigRandomFill(four);
  EXPECT_EQ(four.Size, 4);
  EXPECT_EQ(four.Digits.size(), 4u);
}

TEST(BigRandomFill, BackToBackCallsContinueTheSequence) {
  // Calls within one millisecond must not repeat the same bytes.
  BigNum a, b;
  BigAlloc(a, 32);
  BigAlloc(b, 32);
  BigRandomFill(a);
  BigRandomFill(b);
  EXPECT_NE(a.Digits, b.Digits);
}

TEST(BigRandomFill, CoversEveryByteValueInEveryPosition) {
  // Odd sizes: a generator word split over bytes must still reach the last ones.
  std::array<std::set<uint8_t>, 7> seen;
  BigNum n;
  BigAlloc(n, 7);
  for (int round = 0; round < 20000; ++round) {
    BigRandomFill(n);
    for (int i = 0; i < 7; ++i) seen[i].insert(n.Digits[i]);
  }
  for (const auto& s : seen) EXPECT_EQ(s.size(), 256u);
}

}  // namespace
