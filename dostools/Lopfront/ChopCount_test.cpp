#include "dostools/Lopfront/ChopCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct CountCase {
  std::string text;
  std::int32_t expected;
};

TEST(ParseCount, DecimalWithSignStopAndClamp) {
  const CountCase cases[] = {
      {"12", 12},
      {"12abc", 12},
      {"+12", 12},
      {"012", 12},
      {"abc", 0},
      {"", 0},
      {"0x10", 0},
      {"-1", -1},
      {"-0", 0},
      {"+", 0},
      {"-", 0},
      {"- 5", 0},  // no white space after the sign
      {"1 2", 1},  // stops at the first non-digit
      {"+-3", 0},  // one sign only
      {" \t\n\v\f\r42", 42},
      {"  -12x", -12},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999999999999999999", 2147483647},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"-99999999999999999999999999", INT32_MIN},
      {"00000000000000000000000007", 7},  // leading zeros never overflow
      {"4294967308", 2147483647},         // no wrap modulo 2^32
  };
  for (const auto& c : cases) EXPECT_EQ(lopfront::parse_count(c.text), c.expected) << c.text;
}

}  // namespace
