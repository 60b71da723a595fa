// Integer powers by left-to-right binary powering (square, then multiply on a set bit).
#pragma once

#include <cstdint>

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// r := a^e for e >= 1; returns the limb length of the result, whose top limb is non-zero.
// Needs a's top limb non-zero and r, work each at least (limbs of a^e) + 1 long; every
// intermediate value is at most a^e, so nothing longer is ever written. r and work must not
// overlap each other or a.
size_t Pow(std::span<Limb> r, std::span<Limb> work, std::span<const Limb> a, uint64_t e);

}  // namespace bigarith::kernels
