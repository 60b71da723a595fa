// GMP as the oracle of the record-level tests: values in and out of mpz_t, and operands of the
// shapes that matter to carries and division estimates. Test-only.
#pragma once

#include <gmp.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "numerion/testing/bignum_fixtures.h"

struct Mpz {
  mpz_t z;
  Mpz() { mpz_init(z); }
  explicit Mpz(const BigNum& n) : Mpz() {
    if (n.Size > 0) mpz_import(z, static_cast<size_t>(n.Size), -1, 1, 0, 0, n.Digits.data());
  }
  ~Mpz() { mpz_clear(z); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
};

// The normalized bytes of a value (zero as one zero byte).
inline Bytes Normalized(const mpz_t z) {
  Bytes out((mpz_sizeinbase(z, 2) + 7) / 8 + 1);
  size_t count = 0;
  mpz_export(out.data(), &count, -1, 1, 0, 0, z);
  out.resize(count == 0 ? 1 : count);
  if (count == 0) out[0] = 0;
  return out;
}

inline Bytes Normalized(const BigNum& n) {
  Mpz z(n);
  return Normalized(z.z);
}

// Bytes of a value held in exactly `size` bytes (the value must fit).
inline Bytes Exactly(const mpz_t z, size_t size) {
  Bytes out = Normalized(z);
  EXPECT_LE(out.size(), size);
  out.resize(size, 0);
  return out;
}

inline std::string Decimal(const mpz_t z) {
  std::unique_ptr<char, void (*)(void*)> s(mpz_get_str(nullptr, 10, z), free);
  return s.get();
}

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
