#include <bit>
#include <memory>

#include "numerion/kernels/add.h"
#include "numerion/kernels/div1.h"
#include "numerion/kernels/div2.h"
#include "numerion/kernels/divmod.h"
#include "numerion/kernels/divmod_internal.h"
#include "numerion/kernels/divmod_wrap.h"
#include "numerion/kernels/limb_buffer.h"
#include "numerion/kernels/shift.h"
#include "numerion/kernels/stop.h"
#include "numerion/kernels/sub.h"

namespace bigarith::kernels {

namespace div_detail {

void SchoolbookSteps(Limb* q, Limb* a, size_t m, const Limb* d, size_t n) {
  assert(n >= 2 && (d[n - 1] >> (kLimbBits - 1)) == 1);
  const Divisor2 top(d[n - 1], d[n - 2]);
  const bool mulx = RowsMulx();
  const size_t rest = n - 2;
  // The running remainder's top two limbs stay in registers: the three-by-two step leaves them,
  // and only the limbs below pass through memory.
  Limb r1 = a[m + n - 1], r0 = a[m + n - 2];
  for (size_t j = m; j-- > 0;) {
    // Each step is a pass over the divisor, which may be long.
    if (rest >= 64 || (j & 0x3ff) == 0) CheckStop();
    Limb* const w = a + j;  // the window w[0, n]: r1, r0 on top of w[0, n - 1)
    assert(r1 < top.d1 || (r1 == top.d1 && r0 <= top.d0));
    Limb qhat;
    if (r1 == top.d1 && r0 == top.d0) [[unlikely]] {
      // The three-by-two step needs its top two limbs below the divisor's: the rare estimate
      // B - 1 by the long subtraction, at most two too large.
      w[n] = r1;
      w[n - 1] = r0;
      qhat = ~Limb{0};
      Limb borrow = SubMulRow(w, d, n, qhat);
      while (w[n] < borrow) {
        --qhat;
        unsigned char carry = 0;
        for (size_t i = 0; i < n; ++i) w[i] = AddCarry(w[i], d[i], carry);
        borrow -= carry;
      }
      r1 = w[n - 1];
      r0 = w[n - 2];
    } else {
      // The quotient of the top three limbs by the top two is at most one too large.
      qhat = Div3By2(r1, r0, w[rest], top, r1, r0);
      const Limb borrow = rest == 0 ? 0 : SubMulRowDiv(w, d, rest, qhat, mulx);
      const Limb low = r0;
      r0 -= borrow;
      const bool under = r1 < static_cast<Limb>(low < borrow);
      r1 -= static_cast<Limb>(low < borrow);
      if (under) [[unlikely]] {
        // One too large: the divisor back once, the carry out of the top cancelling the borrow.
        --qhat;
        unsigned char carry = 0;
        for (size_t i = 0; i < rest; ++i) w[i] = AddCarry(w[i], d[i], carry);
        r0 = AddCarry(r0, top.d0, carry);
        r1 = AddCarry(r1, top.d1, carry);
      }
    }
    q[j] = qhat;
  }
  a[n - 1] = r1;
  a[n - 2] = r0;
}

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
  if (n == 1) {
    const Limb v1 = d[0];
    const Divisor1 top_divisor(v1);
    Limb rem = a[m];
    for (size_t j = m; j-- > 0;) {
      if ((j & 0xfff) == 0) CheckStop();
      q[j] = Div2By1(rem, a[j], v1, top_divisor.inv, rem);
    }
    a[0] = rem;
    return qh;
  }
  if (m != 0) SchoolbookSteps(q.data(), a.data(), m, d.data(), n);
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
