// GMP's low-level functions as the oracle of the kernel tests: our limbs are its limbs.
// Test-only; GMP never goes into the programs.
#pragma once

#include <gmp.h>

#include <algorithm>
#include <vector>

#include "numerion/kernels/limb.h"

namespace kernel_testing {

using Limbs = std::vector<bigarith::kernels::Limb>;
static_assert(sizeof(mp_limb_t) == sizeof(bigarith::kernels::Limb));

inline mp_limb_t* M(Limbs& v) {
  return reinterpret_cast<mp_limb_t*>(v.data());
}
inline const mp_limb_t* M(const Limbs& v) {
  return reinterpret_cast<const mp_limb_t*>(v.data());
}

// A GMP integer holding limbs, and back to exactly n limbs.
struct Mpz {
  mpz_t z;
  Mpz() { mpz_init(z); }
  explicit Mpz(const Limbs& v) : Mpz() { mpz_import(z, v.size(), -1, 8, 0, 0, v.data()); }
  ~Mpz() { mpz_clear(z); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
  Limbs Get(size_t n) const {
    Limbs v(std::max(n, mpz_size(z)), 0);
    mpz_export(v.data(), nullptr, -1, 8, 0, 0, z);
    v.resize(n);
    return v;
  }
};

// Sanitized builds run the largest cases smaller, to keep the suite fast there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace kernel_testing
