// The portable rows of a limb span by one limb, written once for every kernel that runs them:
// inline, since the short ones cost less than a call.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// r[0, n) := a[0, n) m + carry; returns the limb that carries out of the top. r may be a.
inline Limb MulRow(Limb* r, const Limb* a, size_t n, Limb m, Limb carry = 0) {
  for (size_t i = 0; i < n; ++i) {
    const DLimb t = static_cast<DLimb>(a[i]) * m + carry;
    r[i] = static_cast<Limb>(t);
    carry = static_cast<Limb>(t >> kLimbBits);
  }
  return carry;
}

// r[0, n) += a[0, n) m + carry; returns the carry limb.
inline Limb AddMulRow(Limb* r, const Limb* a, size_t n, Limb m, Limb carry = 0) {
  for (size_t i = 0; i < n; ++i) {
    // a m + r + carry < 2^128, so one double limb holds it.
    const DLimb t = static_cast<DLimb>(a[i]) * m + r[i] + carry;
    r[i] = static_cast<Limb>(t);
    carry = static_cast<Limb>(t >> kLimbBits);
  }
  return carry;
}

// r[0, n) -= a[0, n) m + borrow; returns the borrow limb.
inline Limb SubMulRow(Limb* r, const Limb* a, size_t n, Limb m, Limb borrow = 0) {
  for (size_t i = 0; i < n; ++i) {
    const DLimb p = static_cast<DLimb>(a[i]) * m + borrow;
    const Limb lo = static_cast<Limb>(p);
    borrow = static_cast<Limb>(p >> kLimbBits) + (r[i] < lo);
    r[i] -= lo;
  }
  return borrow;
}

}  // namespace bigarith::kernels
