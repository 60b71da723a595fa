// Products of limb spans: picks the multiplication algorithm for the operand lengths (schoolbook,
// then Karatsuba). Faster algorithms for long operands slot in here, each in a file of its own.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// r := a * b. Needs a.size(), b.size() >= 1 and r.size() == a.size() + b.size(); r must not
// overlap a or b. a and b may be the same span (a square). Allocates work space for operands
// long enough for Karatsuba.
void Mul(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b);

// r := a * a. Needs a.size() >= 1 and r.size() == 2 * a.size(); r must not overlap a. Allocates
// as Mul does.
void Sqr(std::span<Limb> r, std::span<const Limb> a);

}  // namespace bigarith::kernels
