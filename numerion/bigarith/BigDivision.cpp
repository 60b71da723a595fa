// Division with remainder and decimal output of records.
#include <bit>
#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>

#include "numerion/BigArith.h"
#include "numerion/bigarith/BigLimbs.h"
#include "numerion/kernels/div1.h"
#include "numerion/kernels/div2.h"
#include "numerion/kernels/divmod.h"
#include "numerion/kernels/divmod_internal.h"
#include "numerion/kernels/radix.h"
#include "numerion/kernels/radix_fast.h"
#include "numerion/kernels/shift.h"

using bigarith::Limb;
using bigarith::LoadLimbs;
namespace kernels = bigarith::kernels;

namespace {

void SetSmall(BigNum& num, uint8_t value) {
  BigAlloc(num, 1);
  num.Digits[0] = value;
}

// x[0, n) := x * 2^s for 0 <= s < 64; returns the bits shifted out of the top. Inline: the
// operands here are a few limbs, where the call to the general shift costs more.
inline Limb ShiftUp(Limb* x, size_t n, int s) {
  if (s == 0) return 0;
  const int back = kernels::kLimbBits - s;
  const Limb out = x[n - 1] >> back;
  for (size_t i = n - 1; i > 0; --i) x[i] = (x[i] << s) | (x[i - 1] >> back);
  x[0] <<= s;
  return out;
}

// Divisors up to this many limbs go through DivideShort.
constexpr size_t kShortDivisorLimbs = 8;

// q := a div b, r := a mod b for b of 3 to kShortDivisorLimbs limbs, the top one non-zero: the
// schoolbook on operands scaled in place, with its row steps inline (a call per quotient limb
// would cost more than the few limbs it works on). a has a spare limb above its end; q has
// a.size() - b.size() + 1 limbs, r b.size(). a and b are overwritten.
void DivideShort(std::span<Limb> a, std::span<Limb> b, std::span<Limb> q, std::span<Limb> r) {
  using kernels::DLimb;
  constexpr int kBits = kernels::kLimbBits;
  const size_t n = b.size(), m = a.size() - n;
  const int shift = std::countl_zero(b[n - 1]);
  ShiftUp(b.data(), n, shift);
  Limb* const u = a.data();
  // The bits shifted out are below the divisor's top limb, so every quotient limb fits.
  u[a.size()] = ShiftUp(u, a.size(), shift);
  const Limb v1 = b[n - 1], v0 = b[n - 2];
  const Limb inv = kernels::Reciprocal(v1);
  for (size_t j = m + 1; j-- > 0;) {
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
      qhat = kernels::Div2By1(u2, u1, v1, inv, rhat);
    }
    while (!rhat_overflow &&
           static_cast<DLimb>(qhat) * v0 > ((static_cast<DLimb>(rhat) << kBits) | u0)) {
      --qhat;
      rhat += v1;
      rhat_overflow = rhat < v1;
    }
    Limb borrow = 0;
    for (size_t i = 0; i < n; ++i) {
      const DLimb p = static_cast<DLimb>(b[i]) * qhat + borrow;
      const Limb lo = static_cast<Limb>(p);
      borrow = static_cast<Limb>(p >> kBits) + (w[i] < lo ? 1 : 0);
      w[i] -= lo;
    }
    if (w[n] < borrow) [[unlikely]] {
      // Still one too large: add the divisor back once.
      --qhat;
      unsigned char carry = 0;
      for (size_t i = 0; i < n; ++i) w[i] = kernels::AddCarry(w[i], b[i], carry);
    }
    w[n] = 0;
    q[j] = qhat;
  }
  // The remainder, scaled back down.
  for (size_t i = 0; i < n; ++i) {
    r[i] = shift == 0 ? u[i] : (u[i] >> shift) | (u[i + 1] << (kBits - shift));
  }
}

// Q := a div b, R := a mod b on limbs with a >= b, b's top limb non-zero. a has one spare limb
// above its na; a and b are overwritten. work holds at least na + 1 limbs, unset.
void DivideLimbs(std::span<Limb> a, std::span<Limb> b, Limb* work, BigNum& Q, BigNum& R) {
  const size_t na = a.size(), nb = b.size();
  const std::span<Limb> q(work, na - nb + 1), r(work + q.size(), nb);
  if (nb == 1) {
    // One limb of divisor: the short division, without the scaled copy of the long one.
    r[0] = kernels::DivRem1(q, a, kernels::Divisor1(b[0]));
  } else if (nb == 2) {
    // Two limbs of divisor: three-by-two steps on the scaled dividend, its top limb below the
    // divisor's, so every step's quotient fits one limb.
    const int shift = std::countl_zero(b[1]);
    ShiftUp(b.data(), 2, shift);
    const Limb top = ShiftUp(a.data(), na, shift);
    const kernels::Divisor2 d(b[1], b[0]);
    Limb r1 = top, r0 = a[na - 1];
    for (size_t j = na - 1; j-- > 0;) q[j] = kernels::Div3By2(r1, r0, a[j], d, r1, r0);
    r[0] = shift == 0 ? r0 : (r0 >> shift) | (r1 << (kernels::kLimbBits - shift));
    r[1] = r1 >> shift;
  } else if (nb <= kShortDivisorLimbs) {
    DivideShort(a, b, q, r);
  } else if (nb < kernels::kDivRecursiveThreshold || q.size() < kernels::kDivRecursiveThreshold) {
    // The schoolbook on operands scaled in place so the divisor's top bit is set: the quotient
    // stays, the remainder comes out scaled.
    const int shift = std::countl_zero(b[nb - 1]);
    const std::span<Limb> un(a.data(), na + 1);
    kernels::LShift(b, b, shift);
    un[na] = kernels::LShift(a, a, shift);
    kernels::div_detail::DivSchoolbookNorm(q, un, b);
    kernels::RShift(r, un.first(nb), shift);
  } else {
    kernels::DivMod(q, r, a, b);
  }
  bigarith::StoreValue(q.data(), kernels::NormLength(q), Q);
  bigarith::StoreValue(r.data(), kernels::NormLength(r), R);
}

}  // namespace

int32_t BigDivMod(BigNum& A, BigNum& B, BigNum& Q, BigNum& R) {
  try {
    // Trimming changes nothing when the top byte is in use (the usual case): no call then.
    if (A.Size > 1 && A.Digits[A.Size - 1] == 0) BigTrim(A);
    if (B.Size > 1 && B.Digits[B.Size - 1] == 0) BigTrim(B);
    // A never-assigned divisor has no value; treat it as the zero it would print as.
    const size_t bytes_b = bigarith::UsedBytes(B);
    if (bytes_b == 0) {
      SetSmall(Q, 0);
      SetSmall(R, 0);
      return 11;
    }
    const size_t bytes_a = bigarith::UsedBytes(A);
    const size_t na = kernels::LimbsForBytes(bytes_a), nb = kernels::LimbsForBytes(bytes_b);
    if (na < nb) {
      BigCopy(A, R);  // A < B
      SetSmall(Q, 0);
      return 0;
    }
    // Dividend with a spare limb, divisor, quotient and remainder. Short operands stay on the
    // stack: there the allocations cost more than the division.
    constexpr size_t kStackLimbs = 64;
    Limb stack[3 * kStackLimbs + 2];
    std::unique_ptr<Limb[]> heap;
    Limb* limbs = stack;
    if (na > kStackLimbs) {
      heap.reset(new Limb[2 * na + nb + 2]);
      limbs = heap.get();
    }
    const std::span<Limb> a(limbs, na), b(limbs + na + 1, nb);
    bigarith::LoadBytes(A.Digits.data(), bytes_a, a.data());
    bigarith::LoadBytes(B.Digits.data(), bytes_b, b.data());
    if (na == nb) {
      const int order = kernels::Compare(a, b);
      if (order < 0) {
        BigCopy(A, R);
        SetSmall(Q, 0);
        return 0;
      }
      if (order == 0) {
        SetSmall(Q, 1);
        SetSmall(R, 0);
        return 0;
      }
    }
    DivideLimbs(a, b, limbs + na + 1 + nb, Q, R);
    return 0;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (const std::length_error&) {
    return ENOMEM;
  }
}

std::string BigToDecimal(BigNum& p) {
  if (p.Size < 1) return {};
  // p itself is never touched: its digits are read into limbs, short numbers on the stack.
  const size_t bytes = bigarith::UsedBytes(p);
  if (bytes <= kernels::kToDecimalFastLimbs * kernels::kLimbBytes) {
    Limb a[kernels::kToDecimalFastLimbs];
    bigarith::LoadBytes(p.Digits.data(), bytes, a);
    return kernels::ToDecimal(std::span(a, kernels::LimbsForBytes(bytes)));
  }
  return kernels::ToDecimalFast(LoadLimbs(p));
}
