// Modular powers by left-to-right sliding-window exponentiation: odd moduli reduce with
// Montgomery multiplication, even ones with long division.
#pragma once

#include "numerion/kernels/limb.h"
#include "numerion/kernels/montgomery.h"

namespace bigarith::kernels {

// r := base^exp mod m, with 0^0 = 1 mod m. Needs m's top limb non-zero, base < m and
// r.size() == base.size() == m.size(); exp may have zero limbs at the top; r may be base.
// Allocates its work space.
void PowMod(std::span<Limb> r, std::span<const Limb> base, std::span<const Limb> exp,
            std::span<const Limb> m);

// The same modulo mont.modulus(), reusing its tables.
void PowMod(const Montgomery& mont, std::span<Limb> r, std::span<const Limb> base,
            std::span<const Limb> exp);

}  // namespace bigarith::kernels
