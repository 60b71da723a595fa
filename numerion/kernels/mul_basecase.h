// Schoolbook multiplication of limb spans: one row of 128-bit products per limb of the shorter
// factor, added straight into the result.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// r := a * b, O(a.size() * b.size()). Needs a.size() >= b.size() >= 1 and
// r.size() == a.size() + b.size(); r must not overlap a or b.
void MulBasecase(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b);

}  // namespace bigarith::kernels
