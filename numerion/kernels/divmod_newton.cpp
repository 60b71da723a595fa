// Division by a reciprocal from Newton's iteration (Brent and Zimmermann, "Modern Computer
// Arithmetic", 3.4.1 and 3.4.2). The reciprocal costs about three products of the divisor's
// length and every block of quotient after it two, so long quotients share one reciprocal.
#include <algorithm>
#include <vector>

#include "numerion/kernels/add.h"
#include "numerion/kernels/divmod_internal.h"
#include "numerion/kernels/mul.h"
#include "numerion/kernels/mul_internal.h"
#include "numerion/kernels/mul_thresholds.h"
#include "numerion/kernels/sub.h"

namespace bigarith::kernels::div_detail {

namespace {

// x := x + y modulo B^len - 1 for x of len limbs, both at most that: a carry out is worth one.
void AddWrapped(std::span<Limb> x, std::span<const Limb> y) {
  if (AddN(x, x, y) != 0) {
    [[maybe_unused]] const Limb carry = Add1(x, 1);  // the sum was at most 2 B^len - 2
    assert(carry == 0);
  }
}

// From this length of the top half on, its error comes from a wrap-around product.
constexpr size_t kReciprocalWrapThreshold = 2 * kMulNttThreshold;

// e := B^(n+h) - d (B^h + xh) with xh first lowered until that is positive (e has n + h limbs,
// d n). The error lies between -5 d and B^(n+1), so its residue modulo B^len - 1 for len > n + 1
// tells it, sign included, and a wrap-around product of about n limbs gives that residue where
// the full product has 3n/2.
void ReciprocalErrorWrapped(std::span<Limb> e, std::span<Limb> xh, std::span<const Limb> d) {
  const size_t n = d.size(), h = xh.size();
  const size_t len = mul_detail::NttWrapLength(n + 2);
  assert(e.size() == n + h && len <= n + h && n + h < 2 * len);
  std::vector<Limb> residue(len, 0), term(len);
  residue[n + h - len] = 1;  // B^(n+h) = B^(n+h-len)
  mul_detail::MulNttWrap(term, d, xh);
  for (Limb& limb : term) limb = ~limb;  // minus d xh
  AddWrapped(residue, term);
  // Minus d B^h: d turned round by h limbs.
  std::fill(term.begin(), term.end(), ~Limb{0});
  for (size_t i = 0; i < n; ++i) term[(h + i) % len] = ~d[i];
  AddWrapped(residue, term);
  if (std::all_of(residue.begin(), residue.end(), [](Limb x) { return x == ~Limb{0}; })) {
    std::fill(residue.begin(), residue.end(), Limb{0});
  }
  if (NormLength(residue) > n + 1 || NormLength(residue) == 0) {
    // Not positive: the magnitude is the complement, and each lowering of xh adds d.
    if (NormLength(residue) != 0) {
      for (Limb& limb : residue) limb = ~limb;
    }
    const std::span<Limb> magnitude = std::span(residue).first(n + 1);
    assert(NormLength(residue) <= n + 1);
    while (true) {
      [[maybe_unused]] const Limb borrow = Sub1(xh, 1);
      assert(borrow == 0);
      if (Compare(magnitude, d) < 0) {
        // e = d - magnitude.
        std::vector<Limb> positive(d.begin(), d.end());
        SubN(positive, positive, magnitude.first(n));
        std::fill(residue.begin(), residue.end(), Limb{0});
        std::copy(positive.begin(), positive.end(), residue.begin());
        break;
      }
      SubN(magnitude, magnitude, d);
    }
  }
  std::fill(e.begin(), e.end(), Limb{0});
  std::copy_n(residue.begin(), n + 1, e.begin());
}

// x := the low n limbs of X with d * X < B^2n <= d * (X + 2), for d of n limbs with its top bit
// set (then B^n <= X < 2 B^n). Up to base limbs it is the exact floor((B^2n - 1) / d).
void Reciprocal(std::span<Limb> x, std::span<const Limb> d, size_t base) {
  const size_t n = d.size();
  assert(x.size() == n && n >= 1 && (d[n - 1] >> (kLimbBits - 1)) == 1);
  if (n <= base) {
    std::vector<Limb> ones(2 * n, ~Limb{0});
    [[maybe_unused]] const Limb top = DivRecursiveNorm(x, ones, d);
    assert(top == 1);
    return;
  }
  // The reciprocal of the top h limbs, then one step of the iteration to n limbs.
  const size_t l = (n - 1) / 2, h = n - l;
  const std::span<Limb> xh = x.subspan(l, h);
  Reciprocal(xh, d.subspan(l, h), base);
  // t := d * (B^h + xh), brought below B^(n+h), then t := B^(n+h) - t, the error of the top
  // half, which is not zero since t was not.
  std::vector<Limb> t(n + h + 1, 0);
  const std::span<Limb> tn = std::span(t).first(n + h);
  if (h >= kReciprocalWrapThreshold) {
    ReciprocalErrorWrapped(tn, xh, d);
  } else {
    Mul(tn, d, xh);
    t[n + h] = AddN(tn.subspan(h), tn.subspan(h), d);
    while (t[n + h] != 0) {
      [[maybe_unused]] const Limb borrow = Sub1(xh, 1);
      assert(borrow == 0);
      t[n + h] -= SubN(tn, tn, d);
    }
    for (auto& limb : tn) limb = ~limb;
    Add1(tn, 1);
  }
  const std::span<const Limb> tm = tn.subspan(l, NormLength(tn.subspan(l)));
  assert(tm.size() <= h + 1);
  // The low limbs of x: the top of tm * (B^h + xh), below B^l in all.
  std::fill(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(l), 0);
  if (tm.empty()) return;
  std::vector<Limb> u(tm.size() + h + 1, 0);
  Mul(std::span(u).first(tm.size() + h), tm, xh);
  AddN(std::span(u).subspan(h), std::span(u).subspan(h), tm);
  const std::span<const Limb> low = std::span(u).subspan(2 * h - l);
  [[maybe_unused]] const size_t used = NormLength(low);
  assert(used <= n);
  const std::span<const Limb> add = low.first(std::min(low.size(), n));
  [[maybe_unused]] const Limb carry = AddN(x, x, add);
  assert(carry == 0);
}

// w := w - d q, known to lie in 0 .. 5 d - 1 and so below B^(n+1) - 1: only its residue modulo
// B^len - 1 for some len > n is needed, which a wrap-around product of half the length gives.
void SubProductWrapped(std::span<Limb> w, std::span<const Limb> d, std::span<const Limb> q) {
  const size_t n = d.size();
  const size_t len = mul_detail::NttWrapLength(n + 1);
  std::vector<Limb> residue(len, 0), product(len);
  mul_detail::MulNttWrap(product, d, q);
  // w's limbs from len upward fold onto the bottom; then B^len - 1 - product, its complement,
  // takes the product off.
  std::copy_n(w.begin(), std::min(len, w.size()), residue.begin());
  if (w.size() > len) AddWrapped(residue, w.subspan(len));
  for (Limb& limb : product) limb = ~limb;
  AddWrapped(residue, product);
  // All ones is the other form of zero.
  if (std::all_of(residue.begin(), residue.end(), [](Limb x) { return x == ~Limb{0}; })) {
    std::fill(residue.begin(), residue.end(), Limb{0});
  }
  assert(NormLength(residue) <= n + 1 && n + 1 <= w.size());
  std::fill(w.begin(), w.end(), Limb{0});
  std::copy_n(residue.begin(), std::min(len, w.size()), w.begin());
}

// One block: w (n + k limbs, its top n limbs below d) := w mod d and q (k limbs) := w div d,
// from the top k limbs of w times the reciprocal. That estimate is never too large and at most
// a few units too small; the remainder then says how many.
void DivBlock(std::span<Limb> q, std::span<Limb> w, std::span<const Limb> d,
              std::span<const Limb> x, std::span<Limb> tp) {
  const size_t n = d.size(), k = q.size();
  assert(w.size() == n + k && x.size() == n && tp.size() >= n + k);
  const std::span<const Limb> top = w.subspan(n, k);
  const std::span<Limb> p = tp.first(n + k);
  Mul(p, x, top);
  [[maybe_unused]] Limb carry = AddN(q, top, p.subspan(n, k));
  assert(carry == 0);
  if (n >= kMulNttThreshold && 2 * k >= n) {
    SubProductWrapped(w, d, q);
  } else {
    Mul(p, d, q);
    [[maybe_unused]] const Limb borrow = SubN(w, w, p);
    assert(borrow == 0);
  }
  // With d * (X + 2) >= B^2n the estimate is at most four short.
  [[maybe_unused]] int fixes = 0;
  while (Compare(w, d) >= 0) {
    SubN(w, w, d);
    carry = Add1(q, 1);
    assert(carry == 0 && ++fixes <= 4);
  }
}

}  // namespace

std::vector<Limb> NewtonReciprocal(std::span<const Limb> d, size_t base) {
  std::vector<Limb> x(d.size());
  Reciprocal(x, d, std::max<size_t>(base, 2));
  return x;
}

Limb DivNewtonNormWith(std::span<Limb> q, std::span<Limb> a, std::span<const Limb> d,
                       std::span<const Limb> x) {
  const size_t n = d.size(), m = q.size();
  assert(n >= 1 && (d[n - 1] >> (kLimbBits - 1)) == 1 && a.size() == m + n &&
         (m == 0 || x.size() == n));
  // With the top bit set, the top n limbs are less than 2d: at most one d comes off them.
  const std::span<Limb> top = a.subspan(m, n);
  Limb qh = 0;
  if (Compare(top, d) >= 0) {
    SubN(top, top, d);
    qh = 1;
  }
  if (m == 0) return qh;
  std::vector<Limb> tp(2 * n);
  // Blocks of at most n limbs of quotient from the top, the odd-sized one first.
  size_t k = m % n;
  if (k == 0) k = n;
  for (size_t j = m - k;; j -= n) {
    DivBlock(q.subspan(j, k), a.subspan(j, n + k), d, x, tp);
    if (j == 0) break;
    k = n;
  }
  return qh;
}

Limb DivNewtonNorm(std::span<Limb> q, std::span<Limb> a, std::span<const Limb> d, size_t base) {
  if (q.empty()) return DivNewtonNormWith(q, a, d, {});
  const std::vector<Limb> x = NewtonReciprocal(d, base);
  return DivNewtonNormWith(q, a, d, x);
}

}  // namespace bigarith::kernels::div_detail
