// Toom-3: a and b as polynomials of degree 2 in X = 2^(64 k), evaluated at 0, 1, -1, 2 and
// infinity; five products of a third of the size, then the degree-4 product polynomial
// recovered from its values. Every intermediate is arranged to be a natural number; only the
// value at -1 carries a sign.
#include <algorithm>

#include "numerion/kernels/add.h"
#include "numerion/kernels/mul1.h"
#include "numerion/kernels/mul_internal.h"
#include "numerion/kernels/shift.h"
#include "numerion/kernels/sub.h"

namespace bigarith::kernels::mul_detail {

namespace {

// The values at 1, -1 and 2 of x0 + x1 X + x2 X^2 (x0, x1 of k limbs, x2 of 1 to k limbs).
Toom3Values Evaluate(std::span<const Limb> x, size_t k, Scratch& ws) {
  const std::span<const Limb> x0 = x.first(k), x1 = x.subspan(k, k), x2 = x.subspan(2 * k);
  Toom3Values v{ws.Take(k + 1), ws.Take(k + 1), ws.Take(k + 1), false};
  // atm1 first holds x0 + x2.
  const std::span<Limb> s = v.atm1;
  s[k] = AddN(s.first(k), x0, x2);
  AddN(v.at1, s, x1);
  if (Compare(s, x1) >= 0) {
    SubN(s, s, x1);
  } else {
    // s < x1, so its top limb is zero.
    SubN(s.first(k), x1, s.first(k));
    s[k] = 0;
    v.atm1_negative = true;
  }
  // x0 + 2 x1 + 4 x2 = 2 (value(1) + x2) - x0 < 7 X.
  const std::span<Limb> e = v.at2;
  AddN(e, v.at1, x2);
  LShift(e, e, 1);
  SubN(e, e, x0);
  return v;
}

}  // namespace

// r holds v0 = c0 in its low 2k limbs and vinf = c4 from 4k on; v1, vm1 (|value| at -1) and v2
// are 2k + 2 limbs each and are used up. Finds c1, c2, c3 and adds them in:
//   c2 = (v1 + vm1) / 2 - v0 - vinf
//   c1 + c3 = (v1 - vm1) / 2
//   3 c3 = (v2 - v0 - 4 c2 - 16 vinf) / 2 - (c1 + c3)
void Toom3Interpolate(std::span<Limb> r, size_t k, std::span<Limb> v1, std::span<Limb> vm1,
                      bool vm1_negative, std::span<Limb> v2, Scratch& ws) {
  const std::span<const Limb> v0 = r.first(2 * k), vinf = r.subspan(4 * k);
  [[maybe_unused]] Limb borrow = 0;
  ScratchFrame frame(ws);
  // t13 := v1 - value(-1) and v1 := v1 + value(-1), value(-1) being -vm1 when vm1_negative.
  const std::span<Limb> t13 = ws.Take(2 * k + 2);
  if (vm1_negative) {
    AddN(t13, v1, vm1);
    borrow |= SubN(v1, v1, vm1);
  } else {
    borrow |= SubN(t13, v1, vm1);
    AddN(v1, v1, vm1);
  }
  const std::span<Limb> c2 = v1, c3 = v2;
  RShift(t13, t13, 1);
  RShift(c2, c2, 1);
  borrow |= SubN(c2, c2, v0);
  borrow |= SubN(c2, c2, vinf);

  borrow |= SubN(c3, c3, v0);
  borrow |= SubMul1(c3, c2, 4);
  borrow |= Sub1(c3.subspan(vinf.size()), SubMul1(c3.first(vinf.size()), vinf, 16));
  RShift(c3, c3, 1);
  borrow |= SubN(c3, c3, t13);
  DivExactOdd(c3, 3, InverseOdd(3));
  const std::span<Limb> c1 = t13;
  borrow |= SubN(c1, c1, c3);
  assert(borrow == 0);

  // c2 < 2 X^2 + small goes in by its low 2k limbs copied over and its top added to vinf.
  std::copy(c2.begin(), c2.begin() + static_cast<std::ptrdiff_t>(2 * k),
            r.begin() + static_cast<std::ptrdiff_t>(2 * k));
  AddAt(r, 4 * k, c2.subspan(2 * k));
  AddAt(r, k, c1);
  AddAt(r, 3 * k, c3);
}

void MulToom3(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b, Scratch& ws) {
  const size_t na = a.size();
  [[maybe_unused]] const size_t nb = b.size();
  const size_t k = (na + 2) / 3;
  assert(na >= 3 && na >= nb && nb > 2 * k && r.size() == na + nb);
  ScratchFrame frame(ws);
  const Toom3Values va = Evaluate(a, k, ws), vb = Evaluate(b, k, ws);
  const std::span<Limb> v1 = ws.Take(2 * k + 2), vm1 = ws.Take(2 * k + 2), v2 = ws.Take(2 * k + 2);
  MulBySize(v1, va.at1, vb.at1, ws);
  MulBySize(vm1, va.atm1, vb.atm1, ws);
  MulBySize(v2, va.at2, vb.at2, ws);
  MulBySize(r.first(2 * k), a.first(k), b.first(k), ws);
  MulBySize(r.subspan(4 * k), a.subspan(2 * k), b.subspan(2 * k), ws);
  Toom3Interpolate(r, k, v1, vm1, va.atm1_negative != vb.atm1_negative, v2, ws);
}

void SqrToom3(std::span<Limb> r, std::span<const Limb> a, Scratch& ws) {
  const size_t n = a.size();
  const size_t k = (n + 2) / 3;
  assert(n >= 3 && n > 2 * k && r.size() == 2 * n);
  ScratchFrame frame(ws);
  const Toom3Values va = Evaluate(a, k, ws);
  const std::span<Limb> v1 = ws.Take(2 * k + 2), vm1 = ws.Take(2 * k + 2), v2 = ws.Take(2 * k + 2);
  SqrBySize(v1, va.at1, ws);
  SqrBySize(vm1, va.atm1, ws);
  SqrBySize(v2, va.at2, ws);
  SqrBySize(r.first(2 * k), a.first(k), ws);
  SqrBySize(r.subspan(4 * k), a.subspan(2 * k), ws);
  Toom3Interpolate(r, k, v1, vm1, false, v2, ws);
}

}  // namespace bigarith::kernels::mul_detail
