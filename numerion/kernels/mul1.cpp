#include "numerion/kernels/mul1.h"

namespace bigarith::kernels {

namespace mul1_detail {

Limb Mul1Portable(Limb* r, const Limb* a, size_t n, Limb m, Limb carry) {
  for (size_t i = 0; i < n; ++i) {
    const DLimb t = static_cast<DLimb>(a[i]) * m + carry;
    r[i] = static_cast<Limb>(t);
    carry = static_cast<Limb>(t >> kLimbBits);
  }
  return carry;
}

Limb AddMul1Portable(Limb* r, const Limb* a, size_t n, Limb m) {
  Limb carry = 0;
  for (size_t i = 0; i < n; ++i) {
    // a*m + r + carry < 2^128, so one double limb holds it.
    const DLimb t = static_cast<DLimb>(a[i]) * m + r[i] + carry;
    r[i] = static_cast<Limb>(t);
    carry = static_cast<Limb>(t >> kLimbBits);
  }
  return carry;
}

Limb SubMul1Portable(Limb* r, const Limb* a, size_t n, Limb m) {
  Limb borrow = 0;
  for (size_t i = 0; i < n; ++i) {
    const DLimb p = static_cast<DLimb>(a[i]) * m + borrow;
    const Limb lo = static_cast<Limb>(p);
    borrow = static_cast<Limb>(p >> kLimbBits) + (r[i] < lo);
    r[i] -= lo;
  }
  return borrow;
}

#if defined(__x86_64__) && defined(__GNUC__)

bool HaveMulx() {
  // The explicit init makes the answer right even when a static constructor asks first.
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("adx");
  }();
  return have;
}

// The rounds below take four limbs each, with the pointers at the end of the rounds and a
// negative index counting up to zero: lea and jrcxz leave both carry flags alone, so the chains
// run unbroken through the whole span. mulx takes m in rdx and sets no flags. Each limb is
// loaded before the store of the limb below it, so r may be a.

// r[0, 4 rounds) := a m + carry; returns the top limb.
Limb Mul1Rounds(Limb* r, const Limb* a, size_t rounds, Limb m, Limb carry) {
  Limb lo0, hi0, lo1;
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
Limb AddMul1Rounds(Limb* r, const Limb* a, size_t rounds, Limb m) {
  Limb c, lo0, hi0, lo1;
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
Limb SubMul1Rounds(Limb* r, const Limb* a, size_t rounds, Limb m) {
  Limb c, lo0, hi0, lo1;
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

Limb Mul1Mulx(Limb* r, const Limb* a, size_t n, Limb m, Limb carry) {
  const size_t rounds = n / 4;
  if (rounds != 0) carry = Mul1Rounds(r, a, rounds, m, carry);
  return Mul1Portable(r + 4 * rounds, a + 4 * rounds, n % 4, m, carry);
}

Limb AddMul1Mulx(Limb* r, const Limb* a, size_t n, Limb m) {
  const size_t rounds = n / 4;
  Limb carry = rounds == 0 ? 0 : AddMul1Rounds(r, a, rounds, m);
  for (size_t i = 4 * rounds; i < n; ++i) {
    const DLimb t = static_cast<DLimb>(a[i]) * m + r[i] + carry;
    r[i] = static_cast<Limb>(t);
    carry = static_cast<Limb>(t >> kLimbBits);
  }
  return carry;
}

Limb SubMul1Mulx(Limb* r, const Limb* a, size_t n, Limb m) {
  const size_t rounds = n / 4;
  Limb borrow = rounds == 0 ? 0 : SubMul1Rounds(r, a, rounds, m);
  for (size_t i = 4 * rounds; i < n; ++i) {
    const DLimb p = static_cast<DLimb>(a[i]) * m + borrow;
    const Limb lo = static_cast<Limb>(p);
    borrow = static_cast<Limb>(p >> kLimbBits) + (r[i] < lo);
    r[i] -= lo;
  }
  return borrow;
}

#else

bool HaveMulx() {
  return false;
}
Limb Mul1Mulx(Limb* r, const Limb* a, size_t n, Limb m, Limb carry) {
  return Mul1Portable(r, a, n, m, carry);
}
Limb AddMul1Mulx(Limb* r, const Limb* a, size_t n, Limb m) {
  return AddMul1Portable(r, a, n, m);
}
Limb SubMul1Mulx(Limb* r, const Limb* a, size_t n, Limb m) {
  return SubMul1Portable(r, a, n, m);
}

#endif

}  // namespace mul1_detail

Limb Mul1(std::span<Limb> r, std::span<const Limb> a, Limb m, Limb carry) {
  assert(r.size() == a.size());
  if (mul1_detail::HaveMulx()) return mul1_detail::Mul1Mulx(r.data(), a.data(), a.size(), m, carry);
  return mul1_detail::Mul1Portable(r.data(), a.data(), a.size(), m, carry);
}

Limb AddMul1(std::span<Limb> r, std::span<const Limb> a, Limb m) {
  assert(r.size() == a.size());
  if (mul1_detail::HaveMulx()) return mul1_detail::AddMul1Mulx(r.data(), a.data(), a.size(), m);
  return mul1_detail::AddMul1Portable(r.data(), a.data(), a.size(), m);
}

Limb SubMul1(std::span<Limb> r, std::span<const Limb> a, Limb m) {
  assert(r.size() == a.size());
  if (mul1_detail::HaveMulx()) return mul1_detail::SubMul1Mulx(r.data(), a.data(), a.size(), m);
  return mul1_detail::SubMul1Portable(r.data(), a.data(), a.size(), m);
}

}  // namespace bigarith::kernels
