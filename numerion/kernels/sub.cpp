#include "numerion/kernels/sub.h"

#include <algorithm>

namespace bigarith::kernels {

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// r[0, 4 rounds) := a - b, four limbs a round, the borrow kept in the flags as in AddRounds;
// it comes back as 0 or 1. r may be a or b.
Limb SubRounds(Limb* r, const Limb* a, const Limb* b, size_t rounds) {
  Limb borrow = 0, t0, t1, t2, t3;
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
#else
Limb SubRounds(Limb* r, const Limb* a, const Limb* b, size_t rounds) {
  Limb borrow = 0;
  for (size_t i = 0; i < 4 * rounds; ++i) {
    const Limb d = a[i] - b[i];
    r[i] = d - borrow;
    borrow = (a[i] < b[i]) | (d < borrow);
  }
  return borrow;
}
#endif

}  // namespace

Limb SubN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  assert(a.size() >= b.size() && r.size() == a.size());
  const size_t rounds = b.size() / 4;
  Limb borrow = rounds == 0 ? 0 : SubRounds(r.data(), a.data(), b.data(), rounds);
  size_t i = 4 * rounds;
  for (; i < b.size(); ++i) {
    const Limb x = a[i], y = b[i];
    r[i] = x - y - borrow;
    borrow = (x < y) | ((x - y) < borrow);
  }
  // Above b the borrow dies at the first limb that is not zero; the rest is a copy, or nothing
  // at all in place.
  for (; borrow != 0 && i < a.size(); ++i) {
    const Limb x = a[i];
    r[i] = x - 1;
    borrow = x == 0;
  }
  if (r.data() != a.data()) std::copy(a.begin() + i, a.end(), r.begin() + i);
  return borrow;
}

Limb Sub1(std::span<Limb> a, Limb v) {
  for (size_t i = 0; i < a.size() && v != 0; ++i) {
    const Limb before = a[i];
    a[i] -= v;
    v = before < v;
  }
  return v;
}

}  // namespace bigarith::kernels
