// Decimal text of short numbers against GMP: every byte length through the stack paths and past
// them, values at the 19-digit chunk edges, and texts with a bad character at every position of
// the eight-byte scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numerion/BigArith.h"
#include "numerion/testing/bignum_fixtures.h"
#include "numerion/testing/gmp_oracle.h"

using namespace numerion_testing;

namespace {

// A result record that already holds something, longer or shorter than the result.
BigNum Used(Operands& gen) {
  return NumOf(gen.Any(1 + gen.Next() % 300));
}

std::string DecimalOf(const BigNum& n) {
  Mpz z(n);
  return Decimal(z.z);
}

TEST(SmallDecimalOutputAgainstGmp, EveryByteLengthAndShape) {
  Operands gen(21);
  for (size_t n = 1; n <= 300; ++n) {
    for (int shape = 0; shape < 4; ++shape) {
      Bytes b = gen.Random(n, shape);
      if (gen.Next() % 3 == 0) b = gen.WithTopZeros(b);
      BigNum num = NumOf(b);
      ASSERT_EQ(BigToDecimal(num), DecimalOf(num)) << n << " bytes, shape " << shape;
      EXPECT_EQ(BytesOf(num), b);  // left as it was, zero bytes on top included
    }
  }
}

TEST(SmallDecimalOutputAgainstGmp, ValuesAtTheChunkEdges) {
  // 10^k - 1, 10^k, 10^k + 1 for every k up to 160, and 2^k - 1, 2^k for k up to 520.
  std::vector<std::string> texts;
  for (int k = 1; k <= 160; ++k) {
    texts.push_back(std::string(static_cast<size_t>(k), '9'));
    texts.push_back("1" + std::string(static_cast<size_t>(k), '0'));
    texts.push_back("1" + std::string(static_cast<size_t>(k - 1), '0') + "1");
  }
  for (unsigned k = 1; k <= 520; ++k) {
    Mpz z;
    mpz_setbit(z.z, k);
    texts.push_back(Decimal(z.z));
    mpz_sub_ui(z.z, z.z, 1);
    texts.push_back(Decimal(z.z));
  }
  for (const std::string& text : texts) {
    BigNum num = Dec(text);
    ASSERT_EQ(BigToDecimal(num), text);
  }
}

TEST(SmallDecimalInputAgainstGmp, EveryDigitCountIntoUsedRecords) {
  Operands gen(22);
  for (size_t len = 0; len <= 200; ++len) {
    for (int shape = 0; shape < 4; ++shape) {
      std::string text(len, '0');
      for (char& c : text) {
        c = shape == 1   ? '9'
            : shape == 2 ? (gen.Next() % 4 == 0 ? '9' : '0')
                         : static_cast<char>('0' + gen.Next() % 10);
      }
      if (shape == 3 && len > 0) text[0] = '0';  // leading zeros add no bytes
      Mpz expected;
      if (!text.empty()) mpz_set_str(expected.z, text.c_str(), 10);
      BigNum num = Used(gen);
      ASSERT_EQ(BigFromDecimal(text, num), 0) << text;
      ASSERT_EQ(BytesOf(num), Normalized(expected.z)) << text;
    }
  }
}

TEST(SmallDecimalInputAgainstGmp, BadCharacterAtEveryPositionKeepsThePrefixValue) {
  Operands gen(23);
  const char bad[] = {'/',
                      ':',
                      ' ',
                      '\0',
                      '\n',
                      '+',
                      '-',
                      'a',
                      static_cast<char>(0x80),
                      static_cast<char>(0xB0),
                      static_cast<char>(0xFF)};
  for (size_t len : {1, 7, 8, 9, 16, 17, 19, 20, 38, 40, 152, 153, 170}) {
    for (size_t pos = 0; pos < len; ++pos) {
      std::string text(len, '0');
      for (char& c : text) c = static_cast<char>('0' + gen.Next() % 10);
      text[pos] = bad[gen.Next() % sizeof bad];
      // Another bad character further on must not move the stop.
      if (pos + 1 < len && gen.Next() % 2 == 0) text[len - 1] = 'x';
      const std::string prefix = text.substr(0, pos);
      Mpz expected;
      if (!prefix.empty()) mpz_set_str(expected.z, prefix.c_str(), 10);
      BigNum num = Used(gen);
      ASSERT_EQ(BigFromDecimal(text, num), -2) << len << " at " << pos;
      ASSERT_EQ(BytesOf(num), Normalized(expected.z)) << len << " at " << pos;
    }
  }
}

TEST(SmallDecimalInputAgainstGmp, RoundTripThroughOutput) {
  Operands gen(24);
  for (size_t n = 1; n <= 80; ++n) {
    BigNum num = NumOf(gen.Any(n)), back = Used(gen);
    const std::string text = BigToDecimal(num);
    ASSERT_EQ(BigFromDecimal(text, back), 0);
    EXPECT_EQ(BytesOf(back), Normalized(num)) << n;
  }
}

}  // namespace
