// Shifts of limb spans by fewer bits than a limb holds.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// r := a << s (0 <= s < 64) over a.size() limbs; returns the bits shifted out of the top.
// r.size() == a.size(); r may be a itself.
Limb LShift(std::span<Limb> r, std::span<const Limb> a, int s);

// r := a >> s (0 <= s < 64); returns the bits shifted out of the bottom, in the top of a limb.
// r.size() == a.size(); r may be a itself.
Limb RShift(std::span<Limb> r, std::span<const Limb> a, int s);

}  // namespace bigarith::kernels
