#include "numerion/kernels/sqr_basecase.h"

#include "numerion/kernels/mul1.h"
#include "numerion/kernels/shift.h"

namespace bigarith::kernels {

void SqrBasecase(std::span<Limb> r, std::span<const Limb> a) {
  const size_t n = a.size();
  assert(n >= 1 && r.size() == 2 * n);
  if (n == 1) {
    const DLimb p = static_cast<DLimb>(a[0]) * a[0];
    r[0] = static_cast<Limb>(p);
    r[1] = static_cast<Limb>(p >> kLimbBits);
    return;
  }
  // Cross products: row i holds a[i] * a[i+1 .. n-1] at positions 2i+1 .. i+n, so each row's
  // carry lands on a position no earlier row has written.
  r[0] = 0;
  r[n] = Mul1(r.subspan(1, n - 1), a.subspan(1), a[0]);
  for (size_t i = 1; i + 1 < n; ++i) {
    r[i + n] = AddMul1(r.subspan(2 * i + 1, n - i - 1), a.subspan(i + 1), a[i]);
  }
  r[2 * n - 1] = 0;
  // Twice the cross products is below a^2, so no bit leaves the top.
  LShift(r, r, 1);
  Limb carry = 0;
  for (size_t i = 0; i < n; ++i) {
    const DLimb sq = static_cast<DLimb>(a[i]) * a[i];
    const DLimb lo = static_cast<DLimb>(r[2 * i]) + static_cast<Limb>(sq) + carry;
    r[2 * i] = static_cast<Limb>(lo);
    const DLimb hi =
        static_cast<DLimb>(r[2 * i + 1]) + static_cast<Limb>(sq >> kLimbBits) + (lo >> kLimbBits);
    r[2 * i + 1] = static_cast<Limb>(hi);
    carry = static_cast<Limb>(hi >> kLimbBits);
  }
  assert(carry == 0);
}

}  // namespace bigarith::kernels
