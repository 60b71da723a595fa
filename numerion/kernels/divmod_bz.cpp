// Recursive division (Burnikel and Ziegler, "Fast recursive division", 1998, in the in-place
// form that carries the top quotient limb out): a quotient of n limbs costs two half-size
// divisions and two half-size products, so its time follows that of the products.
#include <algorithm>
#include <vector>

#include "numerion/kernels/add.h"
#include "numerion/kernels/divmod_internal.h"
#include "numerion/kernels/divmod_wrap.h"
#include "numerion/kernels/mul.h"
#include "numerion/kernels/stop.h"
#include "numerion/kernels/sub.h"

namespace bigarith::kernels::div_detail {

namespace {

// r -= x * y with r.size() == x.size() + y.size(); returns the borrow. tp holds the product.
Limb SubProduct(std::span<Limb> r, std::span<const Limb> x, std::span<const Limb> y,
                std::span<Limb> tp) {
  const std::span<Limb> p = tp.first(x.size() + y.size());
  Mul(p, x, y);
  return SubN(r, r, p);
}

// The quotient q of a top piece of a by the top limbs of d is never too small, and with d's top
// bit set it is at most two too large. This finishes it against the whole of d: subtracts
// q * d_low from the window a (n limbs, the piece's remainder above the limbs of a below it) and
// adds d back while that went negative. qh is the quotient limb above q; returns it corrected.
Limb Correct(std::span<Limb> q, Limb qh, std::span<Limb> a, std::span<const Limb> d, size_t low,
             std::span<Limb> tp) {
  const size_t k = q.size();
  assert(a.size() == d.size() && low == d.size() - k);
  Limb cy = SubProduct(a, q, d.first(low), tp);
  if (qh != 0) cy += SubN(a.subspan(k, low), a.subspan(k, low), d.first(low));
  while (cy != 0) {
    qh -= Sub1(q, 1);
    cy -= AddN(a, a, d);
  }
  return qh;
}

// 2n limbs of a by n limbs of d: q has n limbs.
Limb DivBalanced(std::span<Limb> q, std::span<Limb> a, std::span<const Limb> d, size_t threshold,
                 std::span<Limb> tp) {
  const size_t n = d.size();
  assert(q.size() == n && a.size() == 2 * n);
  if (n < threshold) return DivSchoolbookNorm(q, a, d);
  const size_t lo = n / 2, hi = n - lo;
  // High half of the quotient: the top 2 hi limbs of a over the top hi limbs of d.
  const std::span<Limb> q_hi = q.subspan(lo, hi);
  Limb qh = DivBalanced(q_hi, a.subspan(2 * lo, 2 * hi), d.subspan(lo, hi), threshold, tp);
  qh = Correct(q_hi, qh, a.subspan(lo, n), d, lo, tp);
  // Low half: the top 2 lo limbs of what is left over the top lo limbs of d. What is left is
  // below d * B^lo, so no limb carries out of this half.
  const std::span<Limb> q_lo = q.first(lo);
  Limb ql = DivBalanced(q_lo, a.subspan(hi, 2 * lo), d.subspan(hi, lo), threshold, tp);
  ql = Correct(q_lo, ql, a.first(n), d, hi, tp);
  assert(ql == 0);
  return qh;
}

// n + k limbs of a by n limbs of d with k <= n: q has k limbs.
Limb DivPartial(std::span<Limb> q, std::span<Limb> a, std::span<const Limb> d, size_t threshold,
                std::span<Limb> tp) {
  const size_t n = d.size(), k = q.size();
  assert(k <= n && a.size() == n + k);
  if (k == n) return DivBalanced(q, a, d, threshold, tp);
  // A short quotient against a long divisor costs the schoolbook k * n, no more than the product.
  if (k < threshold) return DivSchoolbookNorm(q, a, d);
  const Limb qh = DivBalanced(q, a.subspan(n - k, 2 * k), d.subspan(n - k, k), threshold, tp);
  return Correct(q, qh, a.first(n), d, n - k, tp);
}

}  // namespace

Limb DivRecursiveNorm(std::span<Limb> q, std::span<Limb> a, std::span<const Limb> d,
                      size_t threshold) {
  const size_t n = d.size(), m = q.size();
  assert(n >= 1 && (d[n - 1] >> (kLimbBits - 1)) == 1 && a.size() == m + n);
  // Halving needs two limbs on each side.
  threshold = std::max<size_t>(threshold, 4);
  if (n < threshold || m < threshold) return DivSchoolbookNorm(q, a, d);
  std::vector<Limb> tp(n);
  // A long quotient in blocks of n limbs from the top, each against the remainder so far; the
  // odd-sized block first, at the top.
  size_t k = m % n;
  if (k == 0) k = n;
  const Limb qh = DivPartial(q.subspan(m - k, k), a.subspan(m - k, n + k), d, threshold, tp);
  for (size_t j = m - k; j > 0;) {
    j -= n;
    CheckStop();
    [[maybe_unused]] const Limb top =
        DivBalanced(q.subspan(j, n), a.subspan(j, 2 * n), d, threshold, tp);
    assert(top == 0);
  }
  return qh;
}

}  // namespace bigarith::kernels::div_detail
