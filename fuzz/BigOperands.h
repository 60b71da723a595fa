// The arithmetic targets' side: GMP values of records, and operands of the shapes that reach
// every carry path and algorithm threshold, zero bytes above the top included.
#pragma once

#include <gmp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "numerion/BigArith.h"

namespace fuzz {

struct Mpz {
  mpz_t z;
  Mpz() { mpz_init(z); }
  explicit Mpz(const BigNum& n) : Mpz() { Set(n); }
  explicit Mpz(unsigned long v) : Mpz() { mpz_set_ui(z, v); }
  ~Mpz() { mpz_clear(z); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;

  void Set(const BigNum& n) {
    if (n.Size > 0)
      mpz_import(z, static_cast<size_t>(n.Size), -1, 1, 0, 0, n.Digits.data());
    else
      mpz_set_ui(z, 0);
  }
  bool operator==(const Mpz& other) const { return mpz_cmp(z, other.z) == 0; }
  int Sign() const { return mpz_sgn(z); }
  bool IsOne() const { return mpz_cmp_ui(z, 1) == 0; }
  size_t Bytes() const { return Sign() == 0 ? 1 : (mpz_sizeinbase(z, 2) + 7) / 8; }
};

inline std::string Decimal(const mpz_t z) {
  std::unique_ptr<char, void (*)(void*)> s(mpz_get_str(nullptr, 10, z), free);
  return s.get();
}

// A short picture of a record for a failure message: its size and, when short, its bytes.
inline std::string Describe(const BigNum& n) {
  std::string out =
      "Size " + std::to_string(n.Size) + " (array " + std::to_string(n.Digits.size()) + ")";
  if (n.Digits.size() <= 64) {
    out += " bytes(top first)";
    char hex[4];
    for (size_t i = n.Digits.size(); i-- > 0;) {
      std::snprintf(hex, sizeof hex, " %02X", n.Digits[i]);
      out += hex;
    }
  }
  return out;
}

// The record holds exactly Size bytes: every procedure keeps this.
inline bool Consistent(const BigNum& n) {
  return n.Size >= 0 && n.Digits.size() == static_cast<size_t>(n.Size);
}

inline bool Normalized(const BigNum& n) {
  return Consistent(n) && n.Size >= 1 && (n.Size == 1 || n.Digits[n.Size - 1] != 0);
}

inline bool Same(const BigNum& a, const BigNum& b) {
  return a.Size == b.Size && a.Digits == b.Digits;
}

// A value that is right, normalized and consistent; else the failure names the procedure.
inline void CheckResult(const char* what, const BigNum& got, const mpz_t expected) {
  FUZZ_CHECK(Consistent(got), "%s: Size %d but %zu bytes", what, got.Size, got.Digits.size());
  FUZZ_CHECK(Normalized(got), "%s: result not normalized: %s", what, Describe(got).c_str());
  Mpz value(got);
  FUZZ_CHECK(mpz_cmp(value.z, expected) == 0, "%s: got %s, expected %s (%s)", what,
             Decimal(value.z).substr(0, 200).c_str(), Decimal(expected).substr(0, 200).c_str(),
             Describe(got).c_str());
}

inline BigNum FromMpz(const mpz_t z, size_t topZeros = 0) {
  BigNum n;
  size_t count = 0;
  std::vector<uint8_t> bytes((mpz_sizeinbase(z, 2) + 7) / 8 + 1);
  mpz_export(bytes.data(), &count, -1, 1, 0, 0, z);
  bytes.resize(count == 0 ? 1 : count);
  if (count == 0) bytes[0] = 0;
  bytes.resize(bytes.size() + topZeros, 0);
  n.Size = static_cast<int32_t>(bytes.size());
  n.Digits = std::move(bytes);
  return n;
}

// Operand lengths in 64-bit limbs at and around the points where the kernels change algorithm
// (products, squares, divisions, inverses, decimal conversion, Montgomery reduction).
inline constexpr uint32_t kEdgeLimbs[] = {
    1,    2,    3,    4,    5,    7,    8,    9,    15,   16,   17,  31,   32,   33,   39,
    40,   41,   63,   64,   65,   79,   80,   81,   87,   88,   89,  127,  128,  129,  199,
    200,  201,  255,  256,  257,  299,  300,  301,  349,  350,  351, 399,  400,  401,  447,
    448,  449,  499,  500,  501,  511,  512,  513,  767,  768,  800, 1023, 1024, 1025, 1499,
    1500, 1501, 1999, 2000, 2001, 2047, 2048, 2049, 3000, 4096, 5000};

struct Limits {
  size_t maxBytes = 40000;  // longest operand made
};

// One operand from the input. Its descriptor is a shape byte and a length word:
//   shape bits 0-2: the digits: 0 bytes taken from the input, 1 random, 2 all 255, 3 a power
//     of two, 4 sparse, 5 runs of 0 and 255, 6 top byte 1 over random bytes, 7 zero;
//   bits 3-4: the length: 0 short (1 to 16 bytes), 1 around an algorithm edge, 2 up to 2,048
//     bytes, 3 up to the limit;
//   bits 5-7: zero bytes left above the top (0, 0, 0, 0, 1, 2, 3 or 9): records that are not
//     normalized.
// The random digits come from a generator seeded by the length word and the shape.
inline BigNum TakeOperand(Input& in, const Limits& limits = {}) {
  const uint8_t shape = in.Byte();
  const uint16_t word = in.Word();
  size_t size = 1;
  switch ((shape >> 3) & 3) {
    case 0:
      size = 1 + word % 16;
      break;
    case 1: {
      const size_t limbs = kEdgeLimbs[word % (sizeof kEdgeLimbs / sizeof kEdgeLimbs[0])];
      const int delta = static_cast<int>((word >> 8) % 15) - 7;
      size = static_cast<size_t>(std::max<long>(1, static_cast<long>(limbs * 8) + delta));
      break;
    }
    case 2:
      size = 1 + word % 2048;
      break;
    default:
      size = 1 + (static_cast<size_t>(word) * 61) % 40000;
      break;
  }
  if (size > limits.maxBytes) size = limits.maxBytes;
  static constexpr uint8_t kTopZeros[8] = {0, 0, 0, 0, 1, 2, 3, 9};
  const size_t topZeros = kTopZeros[shape >> 5];

  std::vector<uint8_t> d(size, 0);
  Rng rng(static_cast<uint64_t>(word) << 8 | shape);
  const int digits = shape & 7;
  switch (digits) {
    case 0: {
      const std::string_view raw = in.Bytes(size);
      for (size_t i = 0; i < raw.size(); ++i) d[i] = static_cast<uint8_t>(raw[i]);
      break;
    }
    case 1:
      for (auto& x : d) x = rng.Byte();
      break;
    case 2:
      for (auto& x : d) x = 255;
      break;
    case 3:
      d[size - 1] = static_cast<uint8_t>(1u << rng.Below(8));
      break;
    case 4:
      for (auto& x : d) x = rng.Below(16) == 0 ? rng.Byte() : 0;
      break;
    case 5: {
      size_t i = 0;
      while (i < size) {
        const uint8_t v = rng.Below(2) ? 255 : 0;
        for (size_t run = 1 + rng.Below(64); run-- > 0 && i < size;) d[i++] = v;
      }
      break;
    }
    case 6:
      for (auto& x : d) x = rng.Byte();
      d[size - 1] = 1;
      break;
    default:
      break;  // zero held in `size` bytes
  }
  // Generated digits other than zero fill their length; taken bytes stay as they came.
  if (digits != 0 && digits != 7 && d[size - 1] == 0) d[size - 1] = 1 + rng.Below(255);
  d.resize(size + topZeros, 0);
  BigNum n;
  n.Size = static_cast<int32_t>(d.size());
  n.Digits = std::move(d);
  return n;
}

}  // namespace fuzz
