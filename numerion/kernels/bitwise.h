// Limb-by-limb logical operations; all spans have the same length and r may be an operand.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

void NotN(std::span<Limb> r, std::span<const Limb> a);
void AndN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b);
void OrN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b);
void XorN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b);

}  // namespace bigarith::kernels
