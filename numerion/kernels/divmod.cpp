#include "numerion/kernels/divmod.h"

#include <bit>
#include <vector>

#include "numerion/kernels/add.h"
#include "numerion/kernels/div1.h"
#include "numerion/kernels/mul1.h"
#include "numerion/kernels/shift.h"

namespace bigarith::kernels {

void DivMod(std::span<Limb> q, std::span<Limb> r, std::span<const Limb> a,
            std::span<const Limb> b) {
  const size_t n = b.size();
  assert(n >= 1 && b[n - 1] != 0);
  assert(a.size() >= n && q.size() == a.size() - n + 1 && r.size() == n);
  if (n == 1) {
    r[0] = DivRem1(q, a, Divisor1(b[0]));
    return;
  }
  const size_t m = a.size() - n;
  // Scale both so the divisor's top bit is set: estimates from the top limbs are then at most
  // two too large, and the second divisor limb mostly removes even that.
  const int s = std::countl_zero(b[n - 1]);
  std::vector<Limb> vn(n);
  std::vector<Limb> un(a.size() + 1);
  LShift(vn, b, s);
  un[a.size()] = LShift(std::span(un).first(a.size()), a, s);
  const Limb v1 = vn[n - 1];
  const Limb v0 = vn[n - 2];
  const Divisor1 top(v1);

  for (size_t j = m + 1; j-- > 0;) {
    const Limb u2 = un[j + n];
    const Limb u1 = un[j + n - 1];
    const Limb u0 = un[j + n - 2];
    assert(u2 <= v1);
    Limb qhat;
    Limb rhat;
    bool rhat_overflow;
    if (u2 == v1) {
      qhat = ~Limb{0};
      rhat = u1 + v1;  // <u2, u1> - qhat * v1
      rhat_overflow = rhat < u1;
    } else {
      qhat = Div2By1(u2, u1, v1, top.inv, rhat);
      rhat_overflow = false;
    }
    while (!rhat_overflow &&
           static_cast<DLimb>(qhat) * v0 > ((static_cast<DLimb>(rhat) << kLimbBits) | u0)) {
      --qhat;
      rhat += v1;
      rhat_overflow = rhat < v1;
    }
    const std::span<Limb> window = std::span(un).subspan(j, n);
    const Limb borrow = SubMul1(window, vn, qhat);
    const Limb top_limb = un[j + n];
    un[j + n] = top_limb - borrow;
    if (top_limb < borrow) [[unlikely]] {
      // The estimate was still one too large: add the divisor back once.
      --qhat;
      un[j + n] += AddN(window, window, vn);
    }
    assert(un[j + n] == 0);
    q[j] = qhat;
  }
  RShift(r, std::span(un).first(n), s);
}

}  // namespace bigarith::kernels
