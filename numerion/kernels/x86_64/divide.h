// The hardware division of two limbs by one, and the row of the schoolbook division.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bigarith::x86_64 {

// <hi, lo> div d for hi < d, so the quotient fits one limb: one divq, where the compiler's
// 128-bit division would call the runtime library and test the operands first. On the machines
// measured it also beats a reciprocal from a table and Newton steps, whose multiplications
// depend on one another (about 18 cycles against 40).
inline uint64_t DivideWide(uint64_t hi, uint64_t lo, uint64_t d) {
  uint64_t q, r;
  asm("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
  return q;
}

// The same with the remainder into r.
inline uint64_t DivideWide(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& r) {
  uint64_t q;
  asm("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
  return q;
}

// r[0, n) -= a[0, n) m for n >= 1; returns the borrow limb. Needs HaveMulx(). Each round of
// four limbs sums the products on the carry flag, then takes them from r on it in a second pass,
// the borrow kept between rounds as 0 or -1 in a register: the two chains of one round overlap
// those of the next, where one chain through the limbs would wait for both at every limb.
inline uint64_t SubMulRowMulx(uint64_t* r, const uint64_t* a, size_t n, uint64_t m) {
  uint64_t c = 0, b = 0, l0, l1, l2, l3, h0, h1, h2;
  // The low n % 4 limbs first, one at a time, so the rounds carry into nothing below them.
  const size_t head = n % 4;
  if (head != 0) {
    ptrdiff_t j = -static_cast<ptrdiff_t>(head);
    asm("1:\n\t"
        "mulx (%[a],%[j],8), %[l0], %[h0]\n\t"
        "add %[c], %[l0]\n\t"
        "adc $0, %[h0]\n\t"
        "neg %[b]\n\t"
        "sbb %[l0], (%[r],%[j],8)\n\t"
        "sbb %[b], %[b]\n\t"
        "mov %[h0], %[c]\n\t"
        "inc %[j]\n\t"
        "jnz 1b"
        : [c] "+&r"(c), [b] "+&r"(b), [j] "+&r"(j), [l0] "=&r"(l0), [h0] "=&r"(h0)
        : [r] "r"(r + head), [a] "r"(a + head), "d"(m)
        : "cc", "memory");
  }
  const size_t rounds = n / 4;
  if (rounds == 0) return c - b;
  ptrdiff_t i = -static_cast<ptrdiff_t>(4 * rounds);
  asm("1:\n\t"
      "mulx (%[a],%[i],8), %[l0], %[h0]\n\t"
      "mulx 8(%[a],%[i],8), %[l1], %[h1]\n\t"
      "add %[c], %[l0]\n\t"
      "adc %[h0], %[l1]\n\t"
      "mulx 16(%[a],%[i],8), %[l2], %[h2]\n\t"
      "adc %[h1], %[l2]\n\t"
      "mulx 24(%[a],%[i],8), %[l3], %[c]\n\t"
      "adc %[h2], %[l3]\n\t"
      "adc $0, %[c]\n\t"
      "neg %[b]\n\t"  // the borrow back into the carry flag
      "sbb %[l0], (%[r],%[i],8)\n\t"
      "sbb %[l1], 8(%[r],%[i],8)\n\t"
      "sbb %[l2], 16(%[r],%[i],8)\n\t"
      "sbb %[l3], 24(%[r],%[i],8)\n\t"
      "sbb %[b], %[b]\n\t"
      "add $4, %[i]\n\t"
      "jnz 1b"
      : [c] "+&r"(c), [b] "+&r"(b), [i] "+&r"(i), [l0] "=&r"(l0), [l1] "=&r"(l1), [l2] "=&r"(l2),
        [l3] "=&r"(l3), [h0] "=&r"(h0), [h1] "=&r"(h1), [h2] "=&r"(h2)
      : [r] "r"(r + n), [a] "r"(a + n), "d"(m)
      : "cc", "memory");
  // The true borrow is at most m, so the sum does not wrap.
  return c - b;
}

}  // namespace bigarith::x86_64
