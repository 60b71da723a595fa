// Modular inverse by the extended Euclidean algorithm. The coefficient of a is tracked without a
// sign: its magnitudes t grow as t' = t'' + q t, and its sign alternates with each step.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// x := the y in 1 .. m - 1 with a * y = 1 (mod m); returns false (x unspecified) when a and m
// have a common factor above 1, a = 0 (mod m) included. Needs m >= 2 with its top limb non-zero
// and x.size() == m.size(); a may be larger than m. Allocates its work space.
bool ModInverse(std::span<Limb> x, std::span<const Limb> a, std::span<const Limb> m);

}  // namespace bigarith::kernels
