#include "numerion/kernels/add.h"

#include <algorithm>

namespace bigarith::kernels {

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// r[0, 4 rounds) := a + b, four limbs a round. The carry stays in the flags from one round to
// the next (lea and dec leave it alone), which the compiler will not do across a loop test on
// its own; it comes back as 0 or 1. Loads come before stores in each round, so r may be a or b.
Limb AddRounds(Limb* r, const Limb* a, const Limb* b, size_t rounds) {
  Limb carry = 0, t0, t1, t2, t3;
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
#else
Limb AddRounds(Limb* r, const Limb* a, const Limb* b, size_t rounds) {
  Limb carry = 0;
  for (size_t i = 0; i < 4 * rounds; ++i) {
    const DLimb s = DLimb{a[i]} + b[i] + carry;
    r[i] = static_cast<Limb>(s);
    carry = static_cast<Limb>(s >> kLimbBits);
  }
  return carry;
}
#endif

}  // namespace

Limb AddN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  assert(a.size() >= b.size() && r.size() == a.size());
  const size_t rounds = b.size() / 4;
  Limb carry = rounds == 0 ? 0 : AddRounds(r.data(), a.data(), b.data(), rounds);
  size_t i = 4 * rounds;
  for (; i < b.size(); ++i) {
    const DLimb s = DLimb{a[i]} + b[i] + carry;
    r[i] = static_cast<Limb>(s);
    carry = static_cast<Limb>(s >> kLimbBits);
  }
  // Above b the carry dies at the first limb that is not all ones; the rest is a copy, or
  // nothing at all in place.
  for (; carry != 0 && i < a.size(); ++i) {
    r[i] = a[i] + 1;
    carry = r[i] == 0;
  }
  if (r.data() != a.data()) std::copy(a.begin() + i, a.end(), r.begin() + i);
  return carry;
}

Limb Add1(std::span<Limb> a, Limb v) {
  for (size_t i = 0; i < a.size() && v != 0; ++i) {
    a[i] += v;
    v = a[i] < v;
  }
  return v;
}

}  // namespace bigarith::kernels
