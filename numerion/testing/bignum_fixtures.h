// Small helpers for building and inspecting records in tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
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

// Operands of the shapes that matter to carries and division estimates.
class Operands {
 public:
  explicit Operands(uint32_t seed) : rng_(seed) {}

  // size bytes with a non-zero top byte. Shapes: random; all 255 (every carry runs through);
  // runs of 0 and 255; sparse.
  Bytes Random(size_t size, int shape) {
    Bytes b(size);
    for (auto& x : b) {
      switch (shape) {
        case 0:
          x = static_cast<uint8_t>(rng_());
          break;
        case 1:
          x = 255;
          break;
        case 2:
          x = rng_() % 4 == 0 ? static_cast<uint8_t>(rng_()) : (rng_() % 2 ? 0 : 255);
          break;
        default:
          x = rng_() % 8 == 0 ? static_cast<uint8_t>(rng_()) : 0;
          break;
      }
    }
    b[size - 1] = shape == 3 ? 1 : static_cast<uint8_t>(1 + rng_() % 255);
    return b;
  }

  Bytes Any(size_t size) { return Random(size, static_cast<int>(rng_() % 4)); }

  Bytes Odd(size_t size) {
    Bytes b = Any(size);
    b[0] |= 1;
    return b;
  }

  Bytes WithTopZeros(Bytes b) {
    b.resize(b.size() + 1 + rng_() % 9, 0);
    return b;
  }

  uint32_t Next() { return rng_(); }

 private:
  std::mt19937 rng_;
};
