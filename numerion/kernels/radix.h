// Conversion between decimal text and limbs, 19 decimal digits (one limb's worth) per step.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "numerion/kernels/limb.h"
#include "numerion/kernels/tune.h"

namespace bigarith::kernels {

inline constexpr int kDecimalChunkDigits = 19;
inline constexpr Limb kDecimalChunk = 10'000'000'000'000'000'000ULL;  // 10^19

// Limbs enough for the value of a text of n decimal digits (one per 19 digits, rounded up).
constexpr size_t FromDecimalLimbs(size_t n) {
  return n / kDecimalChunkDigits + 1;
}

// out := the value of digits, which must all be '0' to '9'; returns its length without zero
// limbs at the top (0 for zero). out holds at least FromDecimalLimbs(digits.size()) limbs, of
// which only those below the returned length are written.
size_t FromDecimalInto(std::string_view digits, Limb* out);

// The value of digits, which must all be '0' to '9'; no zero limbs at the top (empty for zero).
std::vector<Limb> FromDecimal(std::string_view digits);

// The decimal text of a without leading zeros ("0" for zero). a is used as work space.
std::string ToDecimal(std::span<Limb> a);

// Values of up to this many limbs are printed from one binary fraction, without splitting.
inline constexpr size_t kToDecimalFractionLimbs = (631 * kToDecimalFractionChunks - 630) / 640;

// Appends the decimal text of a (zero limbs at the top allowed) to out, with zeros in front to
// make it at least width digits long; zero is "0" when width <= 1.
void AppendDecimal(std::span<const Limb> a, size_t width, std::string& out);

}  // namespace bigarith::kernels
