#include <bit>
#include <memory>

#include "numerion/kernels/add.h"
#include "numerion/kernels/div1.h"
#include "numerion/kernels/divmod.h"
#include "numerion/kernels/divmod_internal.h"
#include "numerion/kernels/divmod_wrap.h"
#include "numerion/kernels/limb_buffer.h"
#include "numerion/kernels/mul1.h"
#include "numerion/kernels/shift.h"
#include "numerion/kernels/stop.h"
#include "numerion/kernels/sub.h"

namespace bigarith::kernels {

namespace div_detail {

Limb DivSchoolbookNorm(std::span<Limb> q, std::span<Limb> a, std::span<const Limb> d) {
  const size_t n = d.size();
  const size_t m = q.size();
  assert(n >= 1 && (d[n - 1] >> (kLimbBits - 1)) == 1 && a.size() == m + n);
  // With the top bit set, the top n limbs are less than 2d: at most one d comes off them.
  const std::span<Limb> top = a.subspan(m, n);
  Limb qh = 0;
  if (Compare(top, d) >= 0) {
    SubN(top, top, d);
    qh = 1;
  }
  const Limb v1 = d[n - 1];
  const Divisor1 top_divisor(v1);
  if (n == 1) {
    Limb rem = a[m];
    for (size_t j = m; j-- > 0;) {
      if ((j & 0xfff) == 0) CheckStop();
      q[j] = Div2By1(rem, a[j], v1, top_divisor.inv, rem);
    }
    a[0] = rem;
    return qh;
  }
  // Estimates from the top limbs are at most two too large, and the second divisor limb mostly
  // removes even that.
  const Limb v0 = d[n - 2];
  for (size_t j = m; j-- > 0;) {
    // Each step is a pass over the divisor, which may be long.
    CheckStop();
    const Limb u2 = a[j + n];
    const Limb u1 = a[j + n - 1];
    const Limb u0 = a[j + n - 2];
    assert(u2 <= v1);
    Limb qhat;
    Limb rhat;
    bool rhat_overflow;
    if (u2 == v1) {
      qhat = ~Limb{0};
      rhat = u1 + v1;  // <u2, u1> - qhat * v1
      rhat_overflow = rhat < u1;
    } else {
      qhat = Div2By1(u2, u1, v1, top_divisor.inv, rhat);
      rhat_overflow = false;
    }
    while (!rhat_overflow &&
           static_cast<DLimb>(qhat) * v0 > ((static_cast<DLimb>(rhat) << kLimbBits) | u0)) {
      --qhat;
      rhat += v1;
      rhat_overflow = rhat < v1;
    }
    const std::span<Limb> window = a.subspan(j, n);
    const Limb borrow = SubMul1(window, d, qhat);
    const Limb top_limb = a[j + n];
    a[j + n] = top_limb - borrow;
    if (top_limb < borrow) [[unlikely]] {
      // The estimate was still one too large: add the divisor back once.
      --qhat;
      a[j + n] += AddN(window, window, d);
    }
    assert(a[j + n] == 0);
    q[j] = qhat;
  }
  return qh;
}

void DivModScaled(std::span<Limb> q, std::span<Limb> r, std::span<const Limb> a,
                  std::span<const Limb> b,
                  Limb (*divide)(std::span<Limb>, std::span<Limb>, std::span<const Limb>)) {
  const size_t n = b.size();
  assert(n >= 2 && b[n - 1] != 0);
  assert(a.size() >= n && q.size() == a.size() - n + 1 && r.size() == n);
  // Scaling both by 2^s leaves the quotient as it is and scales the remainder; the extra top
  // limb keeps the scaled dividend's quotient within q.
  const int s = std::countl_zero(b[n - 1]);
  // Long operands in work limbs not filled first: the shifts write all of them.
  const size_t total = n + a.size() + 1;
  LimbBuffer<64> work(total <= 64 ? total : 0);
  std::unique_ptr<WorkLimbs> long_work;
  std::span<Limb> all;
  if (total <= 64) {
    all = work.Take(total);
  } else {
    long_work = std::make_unique<WorkLimbs>(total);
    all = long_work->Span();
  }
  const std::span<Limb> vn = all.first(n);
  const std::span<Limb> un = all.subspan(n, a.size() + 1);
  LShiftLong(vn, b, s);
  un[a.size()] = LShiftLong(un.first(a.size()), a, s);
  [[maybe_unused]] const Limb qh = divide(q, un, vn);
  assert(qh == 0);
  RShiftLong(r, un.first(n), s);
}

}  // namespace div_detail

void DivModSchoolbook(std::span<Limb> q, std::span<Limb> r, std::span<const Limb> a,
                      std::span<const Limb> b) {
  const size_t n = b.size();
  assert(n >= 1 && b[n - 1] != 0);
  assert(a.size() >= n && q.size() == a.size() - n + 1 && r.size() == n);
  if (n == 1) {
    r[0] = DivRem1(q, a, Divisor1(b[0]));
    return;
  }
  div_detail::DivModScaled(q, r, a, b, div_detail::DivSchoolbookNorm);
}

}  // namespace bigarith::kernels
