// Division by divisors of two to kDivShortMaxLimbs limbs on operands scaled in place, with the
// steps inline: a call per quotient limb would cost more than the few limbs each works on.
#include <bit>

#include "numerion/kernels/div1.h"
#include "numerion/kernels/div2.h"
#include "numerion/kernels/divmod_internal.h"
#include "numerion/kernels/rows.h"
#include "numerion/kernels/stop.h"

namespace bigarith::kernels::div_detail {

namespace {

// x[0, n) := x * 2^s for 0 <= s < 64; returns the bits shifted out of the top. Inline: the
// operands here are a few limbs, where the call to the general shift costs more.
inline Limb ShiftUp(Limb* x, size_t n, int s) {
  if (s == 0) return 0;
  const int back = kLimbBits - s;
  const Limb out = x[n - 1] >> back;
  for (size_t i = n - 1; i > 0; --i) x[i] = (x[i] << s) | (x[i - 1] >> back);
  x[0] <<= s;
  return out;
}

}  // namespace

// q := a div b, r := a mod b for b of two limbs, the top one non-zero: three-by-two steps on the
// scaled dividend, its top limb below the divisor's, so every step's quotient fits one limb. q
// has a.size() - 1 limbs, r two. a and b are overwritten.
void DivRem2(std::span<Limb> a, std::span<Limb> b, std::span<Limb> q, std::span<Limb> r) {
  const size_t na = a.size();
  const int shift = std::countl_zero(b[1]);
  ShiftUp(b.data(), 2, shift);
  const Limb top = ShiftUp(a.data(), na, shift);
  const Divisor2 d(b[1], b[0]);
  Limb r1 = top, r0 = a[na - 1];
  for (size_t j = na - 1; j-- > 0;) {
    if ((j & 0xfff) == 0) CheckStop();
    q[j] = Div3By2(r1, r0, a[j], d, r1, r0);
  }
  r[0] = shift == 0 ? r0 : (r0 >> shift) | (r1 << (kLimbBits - shift));
  r[1] = r1 >> shift;
}

// q := a div b, r := a mod b for b of 3 to kDivShortMaxLimbs limbs, the top one non-zero: the
// schoolbook on operands scaled in place, with its row steps inline (a call per quotient limb
// would cost more than the few limbs it works on). a has a spare limb above its end; q has
// a.size() - b.size() + 1 limbs, r b.size(). a and b are overwritten.
void DivShort(std::span<Limb> a, std::span<Limb> b, std::span<Limb> q, std::span<Limb> r) {
  constexpr int kBits = kLimbBits;
  const size_t n = b.size(), m = a.size() - n;
  const int shift = std::countl_zero(b[n - 1]);
  ShiftUp(b.data(), n, shift);
  Limb* const u = a.data();
  // The bits shifted out are below the divisor's top limb, so every quotient limb fits.
  u[a.size()] = ShiftUp(u, a.size(), shift);
  const Limb v1 = b[n - 1], v0 = b[n - 2];
  const Limb inv = Reciprocal(v1);
  for (size_t j = m + 1; j-- > 0;) {
    if ((j & 0x3ff) == 0) CheckStop();
    Limb* const w = u + j;  // the window w[0, n]
    const Limb u2 = w[n], u1 = w[n - 1], u0 = w[n - 2];
    // The estimate from the top two limbs, made at most one too large by the next one.
    Limb qhat, rhat;
    bool rhat_overflow = false;
    if (u2 == v1) {
      qhat = ~Limb{0};
      rhat = u1 + v1;
      rhat_overflow = rhat < u1;
    } else {
      qhat = Div2By1(u2, u1, v1, inv, rhat);
    }
    while (!rhat_overflow &&
           static_cast<DLimb>(qhat) * v0 > ((static_cast<DLimb>(rhat) << kBits) | u0)) {
      --qhat;
      rhat += v1;
      rhat_overflow = rhat < v1;
    }
    const Limb borrow = SubMulRow(w, b.data(), n, qhat);
    if (w[n] < borrow) [[unlikely]] {
      // Still one too large: add the divisor back once.
      --qhat;
      unsigned char carry = 0;
      for (size_t i = 0; i < n; ++i) w[i] = AddCarry(w[i], b[i], carry);
    }
    w[n] = 0;
    q[j] = qhat;
  }
  // The remainder, scaled back down.
  for (size_t i = 0; i < n; ++i) {
    r[i] = shift == 0 ? u[i] : (u[i] >> shift) | (u[i + 1] << (kBits - shift));
  }
}

}  // namespace bigarith::kernels::div_detail
