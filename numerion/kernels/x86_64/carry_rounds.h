// Sums and differences of limb spans in four-limb rounds with the carry kept in the flags.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bigarith::x86_64 {

// r[0, 4 rounds) := a + b, four limbs a round (rounds >= 1), two rounds a loop iteration. The
// carry stays in the flags from one round to the next (lea and dec leave it alone), which the
// compiler will not do across a loop test on its own; it comes back as 0 or 1. Loads come
// before stores in each round, so r may be a or b. The limbs may sit at any address (digit
// bytes of a record as well as limb arrays).
inline uint64_t AddRounds(void* r, const void* a, const void* b, size_t rounds) {
  uint64_t carry = 0, t0, t1, t2, t3;
  // Two rounds an iteration; an odd count enters at the second, one round early.
  const uint64_t odd = rounds & 1;
  auto i = static_cast<int64_t>(odd != 0 ? -4 : 0);
  uint64_t n = (rounds + 1) / 2;
  asm("xor %k[c], %k[c]\n\t"     // also clears the carry flag
      "test %[odd], %[odd]\n\t"  // and so does this
      "jnz 2f\n\t"
      "1:\n\t"
      "mov 0(%[a],%[i],8), %[t0]\n\t"
      "mov 8(%[a],%[i],8), %[t1]\n\t"
      "mov 16(%[a],%[i],8), %[t2]\n\t"
      "mov 24(%[a],%[i],8), %[t3]\n\t"
      "adc 0(%[b],%[i],8), %[t0]\n\t"
      "adc 8(%[b],%[i],8), %[t1]\n\t"
      "adc 16(%[b],%[i],8), %[t2]\n\t"
      "adc 24(%[b],%[i],8), %[t3]\n\t"
      "mov %[t0], 0(%[r],%[i],8)\n\t"
      "mov %[t1], 8(%[r],%[i],8)\n\t"
      "mov %[t2], 16(%[r],%[i],8)\n\t"
      "mov %[t3], 24(%[r],%[i],8)\n\t"
      "2:\n\t"
      "mov 32(%[a],%[i],8), %[t0]\n\t"
      "mov 40(%[a],%[i],8), %[t1]\n\t"
      "mov 48(%[a],%[i],8), %[t2]\n\t"
      "mov 56(%[a],%[i],8), %[t3]\n\t"
      "adc 32(%[b],%[i],8), %[t0]\n\t"
      "adc 40(%[b],%[i],8), %[t1]\n\t"
      "adc 48(%[b],%[i],8), %[t2]\n\t"
      "adc 56(%[b],%[i],8), %[t3]\n\t"
      "mov %[t0], 32(%[r],%[i],8)\n\t"
      "mov %[t1], 40(%[r],%[i],8)\n\t"
      "mov %[t2], 48(%[r],%[i],8)\n\t"
      "mov %[t3], 56(%[r],%[i],8)\n\t"
      "lea 8(%[i]), %[i]\n\t"
      "dec %[n]\n\t"
      "jnz 1b\n\t"
      "setc %b[c]"
      : [c] "=&r"(carry), [i] "+r"(i), [n] "+r"(n), [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2),
        [t3] "=&r"(t3)
      : [r] "r"(r), [a] "r"(a), [b] "r"(b), [odd] "r"(odd)
      : "cc", "memory");
  return carry;
}

// r[0, 4 rounds) := a - b, four limbs a round, the borrow kept in the flags as in AddRounds;
// it comes back as 0 or 1. r may be a or b.
inline uint64_t SubRounds(void* r, const void* a, const void* b, size_t rounds) {
  uint64_t borrow = 0, t0, t1, t2, t3;
  // Two rounds an iteration; an odd count enters at the second, one round early.
  const uint64_t odd = rounds & 1;
  auto i = static_cast<int64_t>(odd != 0 ? -4 : 0);
  uint64_t n = (rounds + 1) / 2;
  asm("xor %k[c], %k[c]\n\t"     // also clears the carry flag
      "test %[odd], %[odd]\n\t"  // and so does this
      "jnz 2f\n\t"
      "1:\n\t"
      "mov 0(%[a],%[i],8), %[t0]\n\t"
      "mov 8(%[a],%[i],8), %[t1]\n\t"
      "mov 16(%[a],%[i],8), %[t2]\n\t"
      "mov 24(%[a],%[i],8), %[t3]\n\t"
      "sbb 0(%[b],%[i],8), %[t0]\n\t"
      "sbb 8(%[b],%[i],8), %[t1]\n\t"
      "sbb 16(%[b],%[i],8), %[t2]\n\t"
      "sbb 24(%[b],%[i],8), %[t3]\n\t"
      "mov %[t0], 0(%[r],%[i],8)\n\t"
      "mov %[t1], 8(%[r],%[i],8)\n\t"
      "mov %[t2], 16(%[r],%[i],8)\n\t"
      "mov %[t3], 24(%[r],%[i],8)\n\t"
      "2:\n\t"
      "mov 32(%[a],%[i],8), %[t0]\n\t"
      "mov 40(%[a],%[i],8), %[t1]\n\t"
      "mov 48(%[a],%[i],8), %[t2]\n\t"
      "mov 56(%[a],%[i],8), %[t3]\n\t"
      "sbb 32(%[b],%[i],8), %[t0]\n\t"
      "sbb 40(%[b],%[i],8), %[t1]\n\t"
      "sbb 48(%[b],%[i],8), %[t2]\n\t"
      "sbb 56(%[b],%[i],8), %[t3]\n\t"
      "mov %[t0], 32(%[r],%[i],8)\n\t"
      "mov %[t1], 40(%[r],%[i],8)\n\t"
      "mov %[t2], 48(%[r],%[i],8)\n\t"
      "mov %[t3], 56(%[r],%[i],8)\n\t"
      "lea 8(%[i]), %[i]\n\t"
      "dec %[n]\n\t"
      "jnz 1b\n\t"
      "setc %b[c]"
      : [c] "=&r"(borrow), [i] "+r"(i), [n] "+r"(n), [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2),
        [t3] "=&r"(t3)
      : [r] "r"(r), [a] "r"(a), [b] "r"(b), [odd] "r"(odd)
      : "cc", "memory");
  return borrow;
}

}  // namespace bigarith::x86_64
