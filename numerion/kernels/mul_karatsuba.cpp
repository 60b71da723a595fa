#include "numerion/kernels/mul_karatsuba.h"

#include <algorithm>

#include "numerion/kernels/add.h"
#include "numerion/kernels/mul_basecase.h"
#include "numerion/kernels/sqr_basecase.h"
#include "numerion/kernels/sub.h"

namespace bigarith::kernels {

namespace {

// d := |x - y|; true when x < y. x and y are the low and high halves of an operand: d and x
// have the same length, y is as long or one limb shorter.
bool AbsDiff(std::span<Limb> d, std::span<const Limb> x, std::span<const Limb> y) {
  if (Compare(x, y) >= 0) {
    SubN(d, x, y);
    return false;
  }
  // y > x with y shorter or equal: y's top limbs decide, so the spare limb of x is zero.
  std::span<Limb> low = d.first(y.size());
  SubN(low, y, x.first(y.size()));
  std::fill(d.begin() + static_cast<std::ptrdiff_t>(y.size()), d.end(), Limb{0});
  return true;
}

void MulHalf(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b,
             std::span<Limb> scratch) {
  if (a.size() < kKaratsubaMulThreshold) {
    MulBasecase(r, a, b);
  } else {
    MulKaratsuba(r, a, b, scratch);
  }
}

void SqrHalf(std::span<Limb> r, std::span<const Limb> a, std::span<Limb> scratch) {
  if (a.size() < kKaratsubaSqrThreshold) {
    SqrBasecase(r, a);
  } else {
    SqrKaratsuba(r, a, scratch);
  }
}

// r[lo ..] += z0 + z2 - t (t_negative: + t), the middle term of a Karatsuba step whose low
// product z0 = r[0 .. 2lo) and high product z2 = r[2lo .. 2n) are already in place.
void AddMiddle(std::span<Limb> r, size_t lo, std::span<const Limb> t, bool t_negative,
               std::span<Limb> mid) {
  const size_t n2 = r.size();
  std::copy_n(r.begin(), 2 * lo, mid.begin());
  mid[2 * lo] = 0;
  AddN(mid, mid, r.subspan(2 * lo, n2 - 2 * lo));
  if (t_negative) {
    AddN(mid, mid, t);
  } else {
    SubN(mid, mid, t);
  }
  [[maybe_unused]] const Limb carry = AddN(r.subspan(lo), r.subspan(lo), mid);
  assert(carry == 0);
}

}  // namespace

size_t KaratsubaScratch(size_t n) {
  // Each step takes 6 lo + 1 limbs and recurses on lo limbs while lo is above the thresholds.
  size_t total = 0;
  while (true) {
    const size_t lo = (n + 1) / 2;
    total += 6 * lo + 1;
    if (lo < std::min(kKaratsubaMulThreshold, kKaratsubaSqrThreshold)) return total;
    n = lo;
  }
}

void MulKaratsuba(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b,
                  std::span<Limb> scratch) {
  const size_t n = a.size();
  assert(b.size() == n && r.size() == 2 * n && n >= 4);
  const size_t lo = (n + 1) / 2;
  const size_t hi = n - lo;
  const auto a0 = a.first(lo), a1 = a.subspan(lo), b0 = b.first(lo), b1 = b.subspan(lo);
  const std::span<Limb> da = scratch.first(lo);
  const std::span<Limb> db = scratch.subspan(lo, lo);
  const std::span<Limb> t = scratch.subspan(2 * lo, 2 * lo);
  const std::span<Limb> mid = scratch.subspan(4 * lo, 2 * lo + 1);
  const std::span<Limb> rest = scratch.subspan(6 * lo + 1);
  // (a0 - a1)(b0 - b1) = z0 + z2 - z1, so the middle term takes its sign from the two differences.
  const bool negative = AbsDiff(da, a0, a1) != AbsDiff(db, b0, b1);
  MulHalf(t, da, db, rest);
  MulHalf(r.first(2 * lo), a0, b0, rest);
  // hi <= lo, so the high product needs no more work space than the low one.
  MulHalf(r.subspan(2 * lo, 2 * hi), a1, b1, rest);
  AddMiddle(r, lo, t, negative, mid);
}

void SqrKaratsuba(std::span<Limb> r, std::span<const Limb> a, std::span<Limb> scratch) {
  const size_t n = a.size();
  assert(r.size() == 2 * n && n >= 4);
  const size_t lo = (n + 1) / 2;
  const size_t hi = n - lo;
  const auto a0 = a.first(lo), a1 = a.subspan(lo);
  const std::span<Limb> da = scratch.first(lo);
  const std::span<Limb> t = scratch.subspan(2 * lo, 2 * lo);
  const std::span<Limb> mid = scratch.subspan(4 * lo, 2 * lo + 1);
  const std::span<Limb> rest = scratch.subspan(6 * lo + 1);
  AbsDiff(da, a0, a1);
  SqrHalf(t, da, rest);
  SqrHalf(r.first(2 * lo), a0, rest);
  SqrHalf(r.subspan(2 * lo, 2 * hi), a1, rest);
  AddMiddle(r, lo, t, false, mid);
}

}  // namespace bigarith::kernels
