// Montgomery products modulo numbers of two to sixteen limbs, each length its own routine on
// mulx with the running sum in registers (kernels/x86_64/montmul_fixed.cpp).
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// r := a b / 2^(64k) mod n for a, b < n, n odd of k limbs, ninv = -1 / n mod 2^64. r may be a
// or b.
using MontMulFn = void (*)(Limb* r, const Limb* a, const Limb* b, const Limb* n, Limb ninv);

// The routine for k limbs, or null where there is none (k outside 2 .. 16, or no BMI2 and ADX).
MontMulFn MontMulFixed(size_t k);

}  // namespace bigarith::kernels
