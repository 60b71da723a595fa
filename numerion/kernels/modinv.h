// Modular inverse by the extended Euclidean algorithm: half-gcds (hgcd.h) on long remainders,
// Lehmer steps on two-limb leading parts below them. The coefficient of a is tracked without a
// sign: its magnitudes t grow as t' = t'' + q t, and its sign alternates with each step.
#pragma once

#include "numerion/kernels/limb.h"
#include "numerion/kernels/tune.h"

namespace bigarith::kernels {

// x := the y in 1 .. m - 1 with a * y = 1 (mod m); returns false (x unspecified) when a and m
// have a common factor above 1, a = 0 (mod m) included. Needs m >= 2 with its top limb non-zero
// and x.size() == m.size(); a may be larger than m. Allocates its work space.
bool ModInverse(std::span<Limb> x, std::span<const Limb> a, std::span<const Limb> m);

// The half-gcd takes over from the Lehmer steps at kModInverseHgcdThreshold limbs (tune.h). Once
// the cofactors are as long as the remainders, every Lehmer step pays for their length too while
// a half-gcd updates them with a few fast products, so from then on the lower bound
// kModInverseHgcdLateThreshold holds.

namespace modinv_detail {

// Euclidean steps taken on the leading parts u >= v of two numbers, gathered into
// (u; v) = (m00 m01; m10 m11) (u'; v'). The steps stop while the reduced pair still exceeds every
// entry of its column, so the same matrix reduces any numbers with those leading parts to
// positive ones; entries stay below 2^63 so that one-pass kernels can apply it.
struct Matrix {
  Limb m00 = 1, m01 = 0, m10 = 0, m11 = 1;
  int steps = 0;
};
Matrix LeadingMatrix(DLimb u, DLimb v);

}  // namespace modinv_detail

}  // namespace bigarith::kernels
