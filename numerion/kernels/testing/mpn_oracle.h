// GMP's low-level functions as the oracle of the kernel tests: our limbs are its limbs.
// Test-only; GMP never goes into the programs.
#pragma once

#include <gmp.h>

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

// Sanitized builds run the largest cases smaller, to keep the suite fast there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace kernel_testing
