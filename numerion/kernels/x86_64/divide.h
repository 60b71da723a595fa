// The hardware division of two limbs by one.
#pragma once

#include <cstdint>

namespace bigarith::x86_64 {

// <hi, lo> div d for hi < d, so the quotient fits one limb: one divq, where the compiler's
// 128-bit division would call the runtime library and test the operands first.
inline uint64_t DivideWide(uint64_t hi, uint64_t lo, uint64_t d) {
  uint64_t q, r;
  asm("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
  return q;
}

}  // namespace bigarith::x86_64
