#include <gtest/gtest.h>

#include <random>

#include "numerion/testing/bignum_fixtures.h"

namespace {

TEST(BigFromDecimal, ReadsDigitsIntoNormalizedRecords) {
  struct Case {
    std::string_view text;
    Bytes out;
  } cases[] = {
      {"", {0}},
      {"0", {0}},
      {"000", {0}},
      {"0256", {0, 1}},
      {"255", {255}},
      {"256", {0, 1}},
      {"65536", {0, 0, 1}},
      {"00000000000000000000000000000000000000001", {1}},
      {"18446744073709551615", {255, 255, 255, 255, 255, 255, 255, 255}},
      {"18446744073709551616", {0, 0, 0, 0, 0, 0, 0, 0, 1}},
      // One limb's worth of decimal digits, and one digit more.
      {"9999999999999999999", {0xFF, 0xFF, 0xE7, 0x89, 0x04, 0x23, 0xC7, 0x8A}},
      {"10000000000000000000", {0x00, 0x00, 0xE8, 0x89, 0x04, 0x23, 0xC7, 0x8A}},
  };
  for (const auto& c : cases) {
    BigNum n = Num({7, 7, 7});
    EXPECT_EQ(BigFromDecimal(c.text, n), 0) << c.text;
    EXPECT_EQ(BytesOf(n), c.out) << c.text;
  }
}

TEST(BigFromDecimal, HundredDigitsExactly) {
  const std::string text = [] {
    std::string s;
    for (int i = 0; i < 10; ++i) s += "1234567890";
    return s;
  }();
  EXPECT_EQ(HexOf(Dec(text)),
            "0241FC1742FE8D29593A6AFE52B31741CFE5A7F8E67E477381BE47851641EF7BF14BACCFF196CE3F0AD2");
}

TEST(BigFromDecimal, StopsAtTheFirstNonDigitWithThePrefixValue) {
  struct Case {
    std::string_view text;
    Bytes prefix;  // the value of the digits before the bad character
  } cases[] = {
      {"12a", {12}},
      {"-5", {0}},
      {"+5", {0}},
      {" 5", {0}},
      {"5 ", {5}},
      {"1 2", {1}},
      {"5\r\n", {5}},
      {"5\n", {5}},
      {"256x9", {0, 1}},
      {"\xB2", {0}},
      {"3/", {3}},
      {"3:", {3}},
      {std::string_view("4\0"
                        "5",
                        3),
       {4}},
      {"99999999999999999999999,", {255, 255, 127, 246, 74, 225, 199, 2, 45, 21}},
  };
  for (const auto& c : cases) {
    BigNum n;
    EXPECT_EQ(BigFromDecimal(c.text, n), -2) << ::testing::PrintToString(c.text);
    EXPECT_EQ(BytesOf(n), c.prefix) << ::testing::PrintToString(c.text);
  }
}

// The slow reading, one digit at a time with the small-value steps.
BigNum ReadDigitByDigit(std::string_view text) {
  BigNum n;
  BigAlloc(n, 1);
  for (char c : text) n = BigAddSmall(BigMulSmall(n, 10), static_cast<uint8_t>(c - '0'));
  return n;
}

TEST(BigFromDecimal, AgreesWithDigitByDigitReadingAcrossChunkBoundaries) {
  std::mt19937 rng(20261221);
  for (size_t len = 0; len <= 120; ++len) {
    for (int leading_zeros : {0, 1, 19, 40}) {
      std::string text(static_cast<size_t>(leading_zeros), '0');
      for (size_t i = 0; i < len; ++i) text += static_cast<char>('0' + rng() % 10);
      BigNum n;
      ASSERT_EQ(BigFromDecimal(text, n), 0);
      EXPECT_EQ(BytesOf(n), BytesOf(ReadDigitByDigit(text))) << text;
    }
    const std::string nines(len, '9');
    EXPECT_EQ(BytesOf(Dec(nines)), BytesOf(ReadDigitByDigit(nines))) << nines;
  }
}

TEST(BigToByteString, OneCharacterPerByteMostSignificantFirst) {
  BigNum never;
  EXPECT_EQ(BigToByteString(never), "");
  EXPECT_EQ(BigToByteString(Num({0})), std::string(1, '\0'));
  EXPECT_EQ(BigToByteString(Num({1, 2, 0})), std::string("\0\x02\x01", 3));
  EXPECT_EQ(BigToByteString(Num({0x41, 0xFF})), "\xFF\x41");
}

TEST(ByteStringToHex, TwoCapitalDigitsPerCharacter) {
  struct Case {
    std::string_view decimal, hex;
  } cases[] = {
      {"0", "00"},         {"10", "0A"},
      {"15", "0F"},        {"16", "10"},
      {"255", "FF"},       {"256", "0100"},
      {"4096", "1000"},    {"65535", "FFFF"},
      {"65536", "010000"}, {"3735928559", "DEADBEEF"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexOf(Dec(c.decimal)), c.hex) << c.decimal;

  std::string out = "stale";
  EXPECT_EQ(ByteStringToHex("", out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(ByteStringToHex(std::string_view("\x00\x01\xab", 3), out), 0);
  EXPECT_EQ(out, "0001AB");
  // Zero bytes held at the top are kept.
  EXPECT_EQ(HexOf(Num({5, 0, 0})), "000005");
}

}  // namespace
