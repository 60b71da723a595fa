// Division of a limb span by one limb, with a precomputed reciprocal so the loop needs only
// multiplications (Moller and Granlund, "Improved division by invariant integers").
#pragma once

#include <bit>

#include "numerion/kernels/limb.h"

#if defined(NUMERION_X86_64)
#include "numerion/kernels/x86_64/divide.h"
#endif

namespace bigarith::kernels {

// floor((2^128 - 1) / dnorm) - 2^64 for dnorm with its top bit set. The quotient fits one limb
// (its high part ~dnorm is below dnorm), so on x86-64 one hardware division gives it; the
// general 128-bit division of the runtime library costs a call and its tests on top.
inline Limb Reciprocal(Limb dnorm) {
  assert(dnorm >> (kLimbBits - 1) == 1);
#if defined(NUMERION_X86_64)
  return x86_64::DivideWide(~dnorm, ~Limb{0}, dnorm);
#else
  return static_cast<Limb>(((static_cast<DLimb>(~dnorm) << kLimbBits) | ~Limb{0}) / dnorm);
#endif
}

// A non-zero single-limb divisor, prepared once and used for many divisions.
struct Divisor1 {
  explicit Divisor1(Limb divisor)
      : d(divisor),
        shift(std::countl_zero(divisor)),
        dnorm(divisor << shift),
        inv(Reciprocal(dnorm)) {
    assert(divisor != 0);
  }
  Limb d;      // the divisor as given
  int shift;   // leading zero bits of d
  Limb dnorm;  // d << shift, top bit set
  Limb inv;    // floor((2^128 - 1) / dnorm) - 2^64
};

// x y as <hi, return value>. One mulq on x86-64: the compiler spills a double limb it splits
// into halves to the stack and reads the halves back.
inline Limb MulWide(Limb x, Limb y, Limb& hi) {
#if defined(NUMERION_X86_64)
  Limb lo;
  asm("mulq %3" : "=a"(lo), "=d"(hi) : "a"(x), "rm"(y) : "cc");
  return lo;
#else
  const DLimb p = static_cast<DLimb>(x) * y;
  hi = static_cast<Limb>(p >> kLimbBits);
  return static_cast<Limb>(p);
#endif
}

// One step on a normalized divisor: <u1, u0> div dnorm and mod dnorm; needs u1 < dnorm.
inline Limb Div2By1(Limb u1, Limb u0, Limb dnorm, Limb inv, Limb& rem) {
  assert(u1 < dnorm);
  // Carries by comparison: the intrinsics' results pass through the stack here.
  Limb p1;
  const Limb p0 = MulWide(inv, u1, p1);
  const Limb q0 = p0 + u0;
  Limb q1 = p1 + u1 + static_cast<Limb>(q0 < p0) + 1;
  Limb r = u0 - q1 * dnorm;
  // This adjustment is taken about half the time: a mask instead of a branch.
  const Limb mask = -static_cast<Limb>(r > q0);
  q1 += mask;
  r += mask & dnorm;
  if (r >= dnorm) [[unlikely]] {
    ++q1;
    r -= dnorm;
  }
  rem = r;
  return q1;
}

// q := a div d; returns a mod d. q.size() == a.size(); q may be a itself.
Limb DivRem1(std::span<Limb> q, std::span<const Limb> a, const Divisor1& d);

// The same for a divisor d != 0 not prepared. A dividend of up to kShortLimbs limbs takes one
// hardware division per limb below its top: preparing the reciprocal would cost as much as the
// divisions it saves.
inline Limb DivRem1(std::span<Limb> q, std::span<const Limb> a, Limb d) {
#if defined(NUMERION_X86_64)
  constexpr size_t kShortLimbs = 8;
  const size_t n = a.size();
  if (n <= kShortLimbs) {
    assert(q.size() == n && d != 0);
    if (n == 0) return 0;
    Limb r = 0;
    size_t i = n;
    if (a[n - 1] < d) {
      r = a[n - 1];
      q[--i] = 0;
    }
    while (i-- > 0) q[i] = x86_64::DivideWide(r, a[i], d, r);
    return r;
  }
#endif
  return DivRem1(q, a, Divisor1(d));
}

}  // namespace bigarith::kernels
