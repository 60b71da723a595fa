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
    Limb inv = Divisor1(hi).inv;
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

// <u2, u1, u0> div <d1, d0>, and the remainder into <r1, r0>; needs <u2, u1> < <d1, d0>.
inline Limb Div3By2(Limb u2, Limb u1, Limb u0, const Divisor2& d, Limb& r1, Limb& r0) {
  const DLimb dd = (static_cast<DLimb>(d.d1) << kLimbBits) | d.d0;
  DLimb q = static_cast<DLimb>(d.v) * u2 + ((static_cast<DLimb>(u2) << kLimbBits) | u1);
  Limb q1 = static_cast<Limb>(q >> kLimbBits);
  const Limb q0 = static_cast<Limb>(q);
  const Limb hi = u1 - q1 * d.d1;
  DLimb r = ((static_cast<DLimb>(hi) << kLimbBits) | u0) - static_cast<DLimb>(d.d0) * q1 - dd;
  ++q1;
  // This adjustment is taken about half the time: a mask instead of a branch.
  const Limb mask = -static_cast<Limb>(static_cast<Limb>(r >> kLimbBits) >= q0);
  q1 += mask;
  r += dd & ((static_cast<DLimb>(mask) << kLimbBits) | mask);
  if (r >= dd) [[unlikely]] {
    ++q1;
    r -= dd;
  }
  r1 = static_cast<Limb>(r >> kLimbBits);
  r0 = static_cast<Limb>(r);
  return q1;
}

}  // namespace bigarith::kernels
