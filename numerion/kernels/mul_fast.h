// Products of limb spans in subquadratic time: the entry points the record procedures call.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// r := a * b. Needs a.size() >= b.size() >= 1 and r.size() == a.size() + b.size(); r overlaps
// neither operand. Picks schoolbook, Karatsuba, Toom-3 or a number-theoretic transform by size,
// and cuts very unbalanced operands into balanced pieces. Allocates its own work space.
void MulFast(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b);

// r := a * a. Needs a.size() >= 1 and r.size() == 2 * a.size(); r does not overlap a.
void SqrFast(std::span<Limb> r, std::span<const Limb> a);

}  // namespace bigarith::kernels
