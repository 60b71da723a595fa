// Small helpers for building and inspecting records in tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "numerion/BigArith.h"

using Bytes = std::vector<uint8_t>;

// A record holding exactly these bytes, least significant first (zero bytes at the top kept).
inline BigNum Num(std::initializer_list<uint8_t> bytes) {
  BigNum n;
  n.Digits = bytes;
  n.Size = static_cast<int32_t>(n.Digits.size());
  return n;
}

inline BigNum NumOf(const Bytes& bytes) {
  BigNum n;
  n.Digits = bytes;
  n.Size = static_cast<int32_t>(n.Digits.size());
  return n;
}

// The bytes a record holds; fails the test when its array length and Size disagree.
inline Bytes BytesOf(const BigNum& n) {
  EXPECT_EQ(n.Digits.size(), static_cast<size_t>(n.Size)) << "array length differs from Size";
  return n.Digits;
}

// The value of decimal text, which must parse.
inline BigNum Dec(std::string_view text) {
  BigNum n;
  EXPECT_EQ(BigFromDecimal(text, n), 0) << text;
  return n;
}

inline std::string HexOf(const BigNum& n) {
  std::string out;
  ByteStringToHex(BigToByteString(n), out);
  return out;
}
