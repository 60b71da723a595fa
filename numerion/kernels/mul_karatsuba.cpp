// Karatsuba: with a = a1 X + a0 and b = b1 X + b0,
//   a b = a1 b1 X^2 + (a0 b0 + a1 b1 - (a0 - a1)(b0 - b1)) X + a0 b0,
// three half-size products instead of four. The differences are taken as magnitudes with a sign
// so every value stays a natural number.
#include <algorithm>

#include "numerion/kernels/add.h"
#include "numerion/kernels/mul_internal.h"
#include "numerion/kernels/sub.h"

namespace bigarith::kernels::mul_detail {

namespace {

// d := |x0 - x1| over x0.size() limbs, x1 no longer than x0; true when x0 < x1.
bool AbsDiff(std::span<Limb> d, std::span<const Limb> x0, std::span<const Limb> x1) {
  assert(d.size() == x0.size() && x1.size() <= x0.size());
  if (Compare(x0, x1) >= 0) {
    SubN(d, x0, x1);
    return false;
  }
  // x0 < x1, so x0 fits in x1's length.
  const size_t m = x1.size();
  SubN(d.first(m), x1, x0.first(m));
  std::fill(d.begin() + static_cast<std::ptrdiff_t>(m), d.end(), 0);
  return true;
}

// r holds v0 = x0 * y0 in its low 2k limbs and vinf = x1 * y1 above; vm = |x0 - x1| |y0 - y1|.
// Adds the middle term (v0 + vinf -/+ vm) X at X = 2^(64 k) in place. With v0 = L0 + H0 X and
// vinf = L1 + H1 X, the sum H = H0 + L1 serves both middle quarters:
//   r[k, 2k) = H + L0 and r[2k, 3k) = H + H1,
// which needs one pass over the data fewer than adding v0 + vinf as a whole.
void Combine(std::span<Limb> r, size_t k, std::span<const Limb> vm, bool vm_negative) {
  const std::span<Limb> low = r.first(k), q1 = r.subspan(k, k), q2 = r.subspan(2 * k, k);
  const std::span<Limb> above = r.subspan(3 * k);  // H1; empty when vinf has just k limbs
  const Limb carry_h = AddN(q2, q1, q2);           // q2 := H
  const Limb carry_1 = AddN(q1, q2, low);          // q1 := H + L0
  const Limb carry_2 = AddN(q2, q2, above);        // q2 := H + H1
  // H's own carry belongs above both copies of it. Before vm comes off, the sum may run past
  // the top of r; the borrow of the subtraction then takes exactly that back.
  [[maybe_unused]] Limb top = Add1(r.subspan(2 * k), carry_1 + carry_h);
  top += Add1(above, carry_2 + carry_h);
  const std::span<Limb> middle = r.subspan(k, 2 * k);
  if (vm_negative) {
    top += Add1(above, AddN(middle, middle, vm));
  } else {
    top -= Sub1(above, SubN(middle, middle, vm));
  }
  assert(top == 0);
}

}  // namespace

void MulKaratsuba(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b,
                  Scratch& ws) {
  const size_t na = a.size();
  [[maybe_unused]] const size_t nb = b.size();
  const size_t k = (na + 1) / 2;
  assert(na >= 2 && na >= nb && nb > k && r.size() == na + nb);
  const std::span<const Limb> a0 = a.first(k), a1 = a.subspan(k);
  const std::span<const Limb> b0 = b.first(k), b1 = b.subspan(k);

  ScratchFrame frame(ws);
  const std::span<Limb> da = ws.Take(k), db = ws.Take(k), vm = ws.Take(2 * k);
  const bool negative = AbsDiff(da, a0, a1) != AbsDiff(db, b0, b1);
  MulBySize(vm, da, db, ws);
  MulBySize(r.first(2 * k), a0, b0, ws);
  MulBySize(r.subspan(2 * k), a1, b1, ws);
  Combine(r, k, vm, negative);
}

void SqrKaratsuba(std::span<Limb> r, std::span<const Limb> a, Scratch& ws) {
  const size_t n = a.size();
  const size_t k = (n + 1) / 2;
  assert(n >= 2 && r.size() == 2 * n);
  const std::span<const Limb> a0 = a.first(k), a1 = a.subspan(k);

  ScratchFrame frame(ws);
  const std::span<Limb> da = ws.Take(k), vm = ws.Take(2 * k);
  AbsDiff(da, a0, a1);
  SqrBySize(vm, da, ws);
  SqrBySize(r.first(2 * k), a0, ws);
  SqrBySize(r.subspan(2 * k), a1, ws);
  Combine(r, k, vm, false);
}

}  // namespace bigarith::kernels::mul_detail
