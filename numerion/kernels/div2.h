// Division by a two-limb divisor, one quotient limb per step from three limbs of the running
// remainder, with a precomputed reciprocal so the steps need only multiplications (Moller and
// Granlund, "Improved division by invariant integers", algorithms 5 and 6).
#pragma once

#include "numerion/kernels/div1.h"

namespace bigarith::kernels {

// A two-limb divisor <d1, d0> with the top bit of d1 set, prepared once for many steps.
struct Divisor2 {
  Divisor2(Limb hi, Limb lo) : d1(hi), d0(lo) {
    assert(hi >> (kLimbBits - 1) == 1);
    // From the reciprocal of d1 alone to that of <d1, d0>: at most three units down.
    Limb inv = Reciprocal(hi);
    Limb p = d1 * inv + d0;
    if (p < d0) {
      --inv;
      if (p >= d1) {
        --inv;
        p -= d1;
      }
      p -= d1;
    }
    const DLimb t = static_cast<DLimb>(d0) * inv;
    const Limb t1 = static_cast<Limb>(t >> kLimbBits), t0 = static_cast<Limb>(t);
    p += t1;
    if (p < t1) {
      --inv;
      if (p > d1 || (p == d1 && t0 >= d0)) --inv;
    }
    v = inv;
  }
  Limb d1, d0;
  Limb v;  // floor((2^192 - 1) / <d1, d0>) - 2^64
};

// <u2, u1, u0> div <d1, d0>, and the remainder into <r1, r0>; needs <u2, u1> < <d1, d0>. On
// limbs with explicit carries, where double limbs would go through the stack (see MulWide).
inline Limb Div3By2(Limb u2, Limb u1, Limb u0, const Divisor2& d, Limb& r1, Limb& r0) {
  Limb vu1;
  const Limb vu0 = MulWide(d.v, u2, vu1);
  const Limb q0 = vu0 + u1;
  Limb q1 = vu1 + u2 + static_cast<Limb>(q0 < vu0);
  Limb t1;
  const Limb t0 = MulWide(d.d0, q1, t1);
  // <u1 - q1 d1, u0> - q1 d0 - <d1, d0>, the borrows by comparison (see Div2By1)
  Limb hi = u1 - q1 * d.d1 - t1 - static_cast<Limb>(u0 < t0);
  Limb lo = u0 - t0;
  hi -= d.d1 + static_cast<Limb>(lo < d.d0);
  lo -= d.d0;
  ++q1;
  // This adjustment is taken about half the time: a mask instead of a branch.
  const Limb mask = -static_cast<Limb>(hi >= q0);
  q1 += mask;
  const Limb add0 = mask & d.d0;
  lo += add0;
  hi += (mask & d.d1) + static_cast<Limb>(lo < add0);
  if (hi > d.d1 || (hi == d.d1 && lo >= d.d0)) [[unlikely]] {
    ++q1;
    hi -= d.d1 + static_cast<Limb>(lo < d.d0);
    lo -= d.d0;
  }
  r1 = hi;
  r0 = lo;
  return q1;
}

}  // namespace bigarith::kernels
