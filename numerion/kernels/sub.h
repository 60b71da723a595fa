// Subtraction of limb spans.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// r := a - b with a.size() >= b.size() and r.size() == a.size(); returns the borrow out (0 or 1),
// which is 1 exactly when a < b. r may be a or b itself.
Limb SubN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b);

// a -= v in place; returns the borrow out (0 or 1).
Limb Sub1(std::span<Limb> a, Limb v);

}  // namespace bigarith::kernels
