// Addition of limb spans.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// r := a + b with a.size() >= b.size() and r.size() == a.size(); returns the carry out (0 or 1).
// r may be a or b itself.
Limb AddN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b);

// a += v in place; returns the carry out (0 or 1).
Limb Add1(std::span<Limb> a, Limb v);

}  // namespace bigarith::kernels
