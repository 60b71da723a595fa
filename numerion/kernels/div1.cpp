#include "numerion/kernels/div1.h"
#include "numerion/kernels/stop.h"

#include <bit>

namespace bigarith::kernels {

Limb DivRem1(std::span<Limb> q, std::span<const Limb> a, const Divisor1& d) {
  assert(q.size() == a.size());
  const size_t n = a.size();
  if (n == 0) return 0;
  Limb r = 0;
  if (d.shift == 0) {
    for (size_t i = n; i-- > 0;) {
      if ((i & 0xfff) == 0) CheckStop();
      q[i] = Div2By1(r, a[i], d.dnorm, d.inv, r);
    }
    return r;
  }
  // Divide a * 2^shift by d * 2^shift: same quotient, remainder scaled by 2^shift.
  const int s = d.shift;
  r = a[n - 1] >> (kLimbBits - s);
  for (size_t i = n; i-- > 0;) {
    if ((i & 0xfff) == 0) CheckStop();
    const Limb u0 = (a[i] << s) | (i > 0 ? a[i - 1] >> (kLimbBits - s) : 0);
    q[i] = Div2By1(r, u0, d.dnorm, d.inv, r);
  }
  return r >> s;
}

}  // namespace bigarith::kernels
