// Conversion between decimal text and limbs in subquadratic time: divide and conquer on cached
// powers of ten 10^(19 2^k) (reading multiplies by their odd parts 5^(19 2^k) and shifts), with
// the one-limb-per-step conversion (radix.h) for short pieces.
// Same results as FromDecimal and ToDecimal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "numerion/kernels/limb.h"
#include "numerion/kernels/tune.h"

namespace bigarith::kernels {

// Texts up to kFromDecimalSplitDigits digits and numbers up to kToDecimalSplitLimbs limbs (tune.h)
// go the one-limb way.

// The value of digits, which must all be '0' to '9'; no zero limbs at the top (empty for zero).
std::vector<Limb> FromDecimalSplit(std::string_view digits);

// The decimal text of a without leading zeros ("0" for zero); a may have zero limbs at the top.
std::string ToDecimalSplit(std::span<const Limb> a);

}  // namespace bigarith::kernels
