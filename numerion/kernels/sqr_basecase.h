// Schoolbook squaring: each cross product a[i] * a[j] (i < j) is made once and doubled, which
// takes about half the products of a general multiplication.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// r := a * a. Needs a.size() >= 1 and r.size() == 2 * a.size(); r must not overlap a.
void SqrBasecase(std::span<Limb> r, std::span<const Limb> a);

}  // namespace bigarith::kernels
