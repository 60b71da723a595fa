// Conversion between decimal text and limbs in subquadratic time: divide and conquer on cached
// powers of ten 10^(19 2^k) (reading multiplies by their odd parts 5^(19 2^k) and shifts), with
// the one-limb-per-step conversion (radix.h) for short pieces.
// Same results as FromDecimal and ToDecimal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// Texts up to this many digits, and numbers up to this many limbs, go the one-limb way (placed
// with fastmul_bench --benchmark_filter=Decimal; the record procedures switch at the same sizes).
inline constexpr size_t kFromDecimalFastDigits = 19 * 128;
inline constexpr size_t kToDecimalFastLimbs = 32;
// Powers of ten from this many limbs on divide by a reciprocal kept with them (the printing of
// one number divides by each power many times).
inline constexpr size_t kToDecimalReciprocalLimbs = 500;

// The value of digits, which must all be '0' to '9'; no zero limbs at the top (empty for zero).
std::vector<Limb> FromDecimalFast(std::string_view digits);

// The decimal text of a without leading zeros ("0" for zero); a may have zero limbs at the top.
std::string ToDecimalFast(std::span<const Limb> a);

}  // namespace bigarith::kernels
