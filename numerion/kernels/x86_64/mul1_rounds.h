// The rows of one limb by a span, in four-limb rounds on mulx, adcx and adox. They need
// HaveMulx(). Inline: the callers finish the rows' last limbs on the same carry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bigarith::x86_64 {

// The rounds below take four limbs each, with the pointers at the end of the rounds and a
// negative index counting up to zero: lea and jrcxz leave both carry flags alone, so the chains
// run unbroken through the whole span. mulx takes m in rdx and sets no flags. Each limb is
// loaded before the store of the limb below it, so r may be a.

// r[0, 4 rounds) := a m + carry; returns the top limb.
inline uint64_t Mul1Rounds(uint64_t* r, const uint64_t* a, size_t rounds, uint64_t m,
                           uint64_t carry) {
  uint64_t lo0, hi0, lo1;
  ptrdiff_t i = -static_cast<ptrdiff_t>(4 * rounds);
  asm("xor %k[lo0], %k[lo0]\n\t"  // clears the carry flag
      "1:\n\t"
      "mulx (%[a],%[i],8), %[lo0], %[hi0]\n\t"
      "adcx %[c], %[lo0]\n\t"
      "mulx 8(%[a],%[i],8), %[lo1], %[c]\n\t"
      "adcx %[hi0], %[lo1]\n\t"
      "mov %[lo0], (%[r],%[i],8)\n\t"
      "mov %[lo1], 8(%[r],%[i],8)\n\t"
      "mulx 16(%[a],%[i],8), %[lo0], %[hi0]\n\t"
      "adcx %[c], %[lo0]\n\t"
      "mulx 24(%[a],%[i],8), %[lo1], %[c]\n\t"
      "adcx %[hi0], %[lo1]\n\t"
      "mov %[lo0], 16(%[r],%[i],8)\n\t"
      "mov %[lo1], 24(%[r],%[i],8)\n\t"
      "lea 4(%[i]), %[i]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "mov $0, %k[lo0]\n\t"
      "adcx %[lo0], %[c]"
      : [c] "+&r"(carry), [i] "+&c"(i), [lo0] "=&r"(lo0), [hi0] "=&r"(hi0), [lo1] "=&r"(lo1)
      : [r] "r"(r + 4 * rounds), [a] "r"(a + 4 * rounds), "d"(m)
      : "cc", "memory");
  return carry;
}

// r[0, 4 rounds) += a m; returns the carry limb. The high halves go in on the carry flag, the
// limbs of r on the overflow flag.
inline uint64_t AddMul1Rounds(uint64_t* r, const uint64_t* a, size_t rounds, uint64_t m) {
  uint64_t c, lo0, hi0, lo1;
  ptrdiff_t i = -static_cast<ptrdiff_t>(4 * rounds);
  asm("xor %k[c], %k[c]\n\t"  // clears both flags
      "1:\n\t"
      "mulx (%[a],%[i],8), %[lo0], %[hi0]\n\t"
      "adcx %[c], %[lo0]\n\t"
      "adox (%[r],%[i],8), %[lo0]\n\t"
      "mulx 8(%[a],%[i],8), %[lo1], %[c]\n\t"
      "adcx %[hi0], %[lo1]\n\t"
      "adox 8(%[r],%[i],8), %[lo1]\n\t"
      "mov %[lo0], (%[r],%[i],8)\n\t"
      "mov %[lo1], 8(%[r],%[i],8)\n\t"
      "mulx 16(%[a],%[i],8), %[lo0], %[hi0]\n\t"
      "adcx %[c], %[lo0]\n\t"
      "adox 16(%[r],%[i],8), %[lo0]\n\t"
      "mulx 24(%[a],%[i],8), %[lo1], %[c]\n\t"
      "adcx %[hi0], %[lo1]\n\t"
      "adox 24(%[r],%[i],8), %[lo1]\n\t"
      "mov %[lo0], 16(%[r],%[i],8)\n\t"
      "mov %[lo1], 24(%[r],%[i],8)\n\t"
      "lea 4(%[i]), %[i]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "mov $0, %k[lo0]\n\t"
      // The true carry is at most m, so neither addition wraps.
      "adcx %[lo0], %[c]\n\t"
      "adox %[lo0], %[c]"
      : [c] "=&r"(c), [i] "+&c"(i), [lo0] "=&r"(lo0), [hi0] "=&r"(hi0), [lo1] "=&r"(lo1)
      : [r] "r"(r + 4 * rounds), [a] "r"(a + 4 * rounds), "d"(m)
      : "cc", "memory");
  return c;
}

// r[0, 4 rounds) -= a m; returns the borrow limb. The product's limbs are summed on the carry
// flag and added to r complemented on the overflow flag, which starts set: r + ~p + 1 = r - p.
inline uint64_t SubMul1Rounds(uint64_t* r, const uint64_t* a, size_t rounds, uint64_t m) {
  uint64_t c, lo0, hi0, lo1;
  ptrdiff_t i = -static_cast<ptrdiff_t>(4 * rounds);
  asm("mov $0x7fffffffffffffff, %[lo0]\n\t"
      "xor %k[c], %k[c]\n\t"
      "add $1, %[lo0]\n\t"  // overflow flag set, carry flag clear
      "1:\n\t"
      "mulx (%[a],%[i],8), %[lo0], %[hi0]\n\t"
      "adcx %[c], %[lo0]\n\t"
      "not %[lo0]\n\t"
      "adox (%[r],%[i],8), %[lo0]\n\t"
      "mulx 8(%[a],%[i],8), %[lo1], %[c]\n\t"
      "adcx %[hi0], %[lo1]\n\t"
      "not %[lo1]\n\t"
      "adox 8(%[r],%[i],8), %[lo1]\n\t"
      "mov %[lo0], (%[r],%[i],8)\n\t"
      "mov %[lo1], 8(%[r],%[i],8)\n\t"
      "mulx 16(%[a],%[i],8), %[lo0], %[hi0]\n\t"
      "adcx %[c], %[lo0]\n\t"
      "not %[lo0]\n\t"
      "adox 16(%[r],%[i],8), %[lo0]\n\t"
      "mulx 24(%[a],%[i],8), %[lo1], %[c]\n\t"
      "adcx %[hi0], %[lo1]\n\t"
      "not %[lo1]\n\t"
      "adox 24(%[r],%[i],8), %[lo1]\n\t"
      "mov %[lo0], 16(%[r],%[i],8)\n\t"
      "mov %[lo1], 24(%[r],%[i],8)\n\t"
      "lea 4(%[i]), %[i]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      // borrow = top limb of the product + its carry + (1 - overflow); it is at most m.
      "mov $0, %k[lo0]\n\t"
      "adcx %[lo0], %[c]\n\t"
      "seto %b[lo0]\n\t"
      "xor $1, %k[lo0]\n\t"
      "add %[lo0], %[c]"
      : [c] "=&r"(c), [i] "+&c"(i), [lo0] "=&q"(lo0), [hi0] "=&r"(hi0), [lo1] "=&r"(lo1)
      : [r] "r"(r + 4 * rounds), [a] "r"(a + 4 * rounds), "d"(m)
      : "cc", "memory");
  return c;
}

}  // namespace bigarith::x86_64
