// Products of limb spans, as the record procedures call them: any operand order, and a square
// when both operands are the same span. The algorithms sit behind MulFast and SqrFast.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// r := a * b. Needs a.size(), b.size() >= 1 and r.size() == a.size() + b.size(); r must not
// overlap a or b. a and b may be the same span (a square). Allocates its work space.
void Mul(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b);

// r := a * a. Needs a.size() >= 1 and r.size() == 2 * a.size(); r must not overlap a.
void Sqr(std::span<Limb> r, std::span<const Limb> a);

}  // namespace bigarith::kernels
