// Karatsuba multiplication: three half-length products instead of four, recursively, down to
// the schoolbook kernels below a threshold length.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// Operand lengths (limbs) from which the Karatsuba step beats schoolbook.
inline constexpr size_t kKaratsubaMulThreshold = 56;
inline constexpr size_t kKaratsubaSqrThreshold = 80;

// Work space that MulKaratsuba or SqrKaratsuba needs for operands of n limbs.
size_t KaratsubaScratch(size_t n);

// r := a * b for a.size() == b.size() == n; r.size() == 2n; scratch at least
// KaratsubaScratch(n) limbs. r must not overlap a, b or scratch.
void MulKaratsuba(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b,
                  std::span<Limb> scratch);

// r := a * a, with the same needs.
void SqrKaratsuba(std::span<Limb> r, std::span<const Limb> a, std::span<Limb> scratch);

}  // namespace bigarith::kernels
