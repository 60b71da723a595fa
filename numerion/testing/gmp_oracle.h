// GMP as the one oracle of numerion's tests and the peer of its benchmarks: its integers to and
// from records and limb spans (our limbs are its limbs). Test and benchmark code only; GMP never
// goes into the programs.
#pragma once

#include <gmp.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "numerion/BigArith.h"
#include "numerion/kernels/limb.h"

namespace numerion_testing {

using Limbs = std::vector<bigarith::kernels::Limb>;
static_assert(sizeof(mp_limb_t) == sizeof(bigarith::kernels::Limb));

inline mp_limb_t* M(Limbs& v) {
  return reinterpret_cast<mp_limb_t*>(v.data());
}
inline const mp_limb_t* M(const Limbs& v) {
  return reinterpret_cast<const mp_limb_t*>(v.data());
}

// A GMP integer, made from a record's bytes or from limbs, and back to either.
struct Mpz {
  mpz_t z;
  Mpz() { mpz_init(z); }
  explicit Mpz(const BigNum& n) : Mpz() {
    if (n.Size > 0) mpz_import(z, static_cast<size_t>(n.Size), -1, 1, 0, 0, n.Digits.data());
  }
  explicit Mpz(const Limbs& v) : Mpz() { mpz_import(z, v.size(), -1, 8, 0, 0, v.data()); }
  ~Mpz() { mpz_clear(z); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;

  // Exactly n limbs (the value must fit).
  Limbs Get(size_t n) const {
    Limbs v(std::max(n, mpz_size(z)), 0);
    mpz_export(v.data(), nullptr, -1, 8, 0, 0, z);
    v.resize(n);
    return v;
  }
  // The value as a normalized record (zero as one zero byte).
  BigNum Record() const {
    BigNum n;
    size_t count = 0;
    n.Digits.assign((mpz_sizeinbase(z, 2) + 7) / 8 + 1, 0);
    mpz_export(n.Digits.data(), &count, -1, 1, 0, 0, z);
    n.Digits.resize(std::max<size_t>(count, 1));
    n.Size = static_cast<int32_t>(n.Digits.size());
    return n;
  }
  // Whether the record holds this value.
  bool Same(const BigNum& n) const {
    const Mpz m(n);
    return mpz_cmp(m.z, z) == 0;
  }
};

// The normalized bytes of a value (zero as one zero byte).
inline std::vector<uint8_t> Normalized(const mpz_t z) {
  std::vector<uint8_t> out((mpz_sizeinbase(z, 2) + 7) / 8 + 1);
  size_t count = 0;
  mpz_export(out.data(), &count, -1, 1, 0, 0, z);
  out.resize(count == 0 ? 1 : count);
  if (count == 0) out[0] = 0;
  return out;
}

inline std::vector<uint8_t> Normalized(const BigNum& n) {
  const Mpz z(n);
  return Normalized(z.z);
}

// The bytes of a value held in exactly `size` bytes; longer when it does not fit, so that a
// comparison with a record of that size fails.
inline std::vector<uint8_t> Exactly(const mpz_t z, size_t size) {
  std::vector<uint8_t> out = Normalized(z);
  if (out.size() <= size) out.resize(size, 0);
  return out;
}

inline std::string Decimal(const mpz_t z) {
  std::unique_ptr<char, void (*)(void*)> s(mpz_get_str(nullptr, 10, z), free);
  return s.get();
}

// Sanitized builds run the largest cases smaller, to keep the suite fast there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace numerion_testing
