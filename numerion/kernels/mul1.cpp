#include "numerion/kernels/mul1.h"

namespace bigarith::kernels {

Limb Mul1(std::span<Limb> r, std::span<const Limb> a, Limb m, Limb carry) {
  assert(r.size() == a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const DLimb t = static_cast<DLimb>(a[i]) * m + carry;
    r[i] = static_cast<Limb>(t);
    carry = static_cast<Limb>(t >> kLimbBits);
  }
  return carry;
}

Limb AddMul1(std::span<Limb> r, std::span<const Limb> a, Limb m) {
  assert(r.size() == a.size());
  Limb carry = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // a*m + r + carry < 2^128, so one double limb holds it.
    const DLimb t = static_cast<DLimb>(a[i]) * m + r[i] + carry;
    r[i] = static_cast<Limb>(t);
    carry = static_cast<Limb>(t >> kLimbBits);
  }
  return carry;
}

Limb SubMul1(std::span<Limb> r, std::span<const Limb> a, Limb m) {
  assert(r.size() == a.size());
  Limb borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const DLimb p = static_cast<DLimb>(a[i]) * m + borrow;
    const Limb lo = static_cast<Limb>(p);
    borrow = static_cast<Limb>(p >> kLimbBits) + (r[i] < lo);
    r[i] -= lo;
  }
  return borrow;
}

}  // namespace bigarith::kernels
