// Sums and differences of limb spans in four-limb rounds with the carry kept in the flags.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bigarith::x86_64 {

// r[0, 4 rounds) := a + b, four limbs a round. The carry stays in the flags from one round to
// the next (lea and dec leave it alone), which the compiler will not do across a loop test on
// its own; it comes back as 0 or 1. Loads come before stores in each round, so r may be a or b.
// The limbs may sit at any address (digit bytes of a record as well as limb arrays).
inline uint64_t AddRounds(void* r, const void* a, const void* b, size_t rounds) {
  uint64_t carry = 0, t0, t1, t2, t3;
  size_t i = 0;
  asm("xor %k[c], %k[c]\n\t"  // also clears the carry flag
      "1:\n\t"
      "mov (%[a],%[i],8), %[t0]\n\t"
      "mov 8(%[a],%[i],8), %[t1]\n\t"
      "mov 16(%[a],%[i],8), %[t2]\n\t"
      "mov 24(%[a],%[i],8), %[t3]\n\t"
      "adc (%[b],%[i],8), %[t0]\n\t"
      "adc 8(%[b],%[i],8), %[t1]\n\t"
      "adc 16(%[b],%[i],8), %[t2]\n\t"
      "adc 24(%[b],%[i],8), %[t3]\n\t"
      "mov %[t0], (%[r],%[i],8)\n\t"
      "mov %[t1], 8(%[r],%[i],8)\n\t"
      "mov %[t2], 16(%[r],%[i],8)\n\t"
      "mov %[t3], 24(%[r],%[i],8)\n\t"
      "lea 4(%[i]), %[i]\n\t"
      "dec %[n]\n\t"
      "jnz 1b\n\t"
      "setc %b[c]"
      : [c] "=&r"(carry), [i] "+r"(i), [n] "+r"(rounds), [t0] "=&r"(t0), [t1] "=&r"(t1),
        [t2] "=&r"(t2), [t3] "=&r"(t3)
      : [r] "r"(r), [a] "r"(a), [b] "r"(b)
      : "cc", "memory");
  return carry;
}

// r[0, 4 rounds) := a - b, four limbs a round, the borrow kept in the flags as in AddRounds;
// it comes back as 0 or 1. r may be a or b.
inline uint64_t SubRounds(void* r, const void* a, const void* b, size_t rounds) {
  uint64_t borrow = 0, t0, t1, t2, t3;
  size_t i = 0;
  asm("xor %k[c], %k[c]\n\t"  // also clears the carry flag
      "1:\n\t"
      "mov (%[a],%[i],8), %[t0]\n\t"
      "mov 8(%[a],%[i],8), %[t1]\n\t"
      "mov 16(%[a],%[i],8), %[t2]\n\t"
      "mov 24(%[a],%[i],8), %[t3]\n\t"
      "sbb (%[b],%[i],8), %[t0]\n\t"
      "sbb 8(%[b],%[i],8), %[t1]\n\t"
      "sbb 16(%[b],%[i],8), %[t2]\n\t"
      "sbb 24(%[b],%[i],8), %[t3]\n\t"
      "mov %[t0], (%[r],%[i],8)\n\t"
      "mov %[t1], 8(%[r],%[i],8)\n\t"
      "mov %[t2], 16(%[r],%[i],8)\n\t"
      "mov %[t3], 24(%[r],%[i],8)\n\t"
      "lea 4(%[i]), %[i]\n\t"
      "dec %[n]\n\t"
      "jnz 1b\n\t"
      "setc %b[c]"
      : [c] "=&r"(borrow), [i] "+r"(i), [n] "+r"(rounds), [t0] "=&r"(t0), [t1] "=&r"(t1),
        [t2] "=&r"(t2), [t3] "=&r"(t3)
      : [r] "r"(r), [a] "r"(a), [b] "r"(b)
      : "cc", "memory");
  return borrow;
}

}  // namespace bigarith::x86_64
