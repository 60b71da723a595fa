#include "dostools/Lopfront/ChopCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

struct CountCase {
  std::string text;
  std::optional<std::int32_t> expected;  // nothing: beyond the 32-bit range
};

TEST(ParseCount, DecimalWithSignStopAndRange) {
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
      {"2147483648", std::nullopt},
      {"3000000000", std::nullopt},
      {"99999999999999999999999999", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"-2147483649", std::nullopt},
      {"-99999999999999999999999999", std::nullopt},
      {"00000000000000000000000007", 7},  // leading zeros never overflow
      {"4294967308", std::nullopt},       // no wrap modulo 2^32
      {"2147483648abc", std::nullopt},    // the digits decide, not what follows them
  };
  for (const auto& c : cases) EXPECT_EQ(lopfront::parse_count(c.text), c.expected) << c.text;
}

}  // namespace
