#include "numerion/kernels/modinv.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "numerion/kernels/add.h"
#include "numerion/kernels/divmod.h"
#include "numerion/kernels/hgcd.h"
#include "numerion/kernels/mul.h"
#include "numerion/kernels/mul1.h"
#include "numerion/kernels/stop.h"
#include "numerion/kernels/sub.h"

namespace bigarith::kernels {

namespace modinv_detail {

namespace {

// u / v and r := u mod v for u >= 3 v > 0, mostly through a one-limb division: the leading 64
// bits of u over those of v, plus one, give a quotient at most two short.
DLimb Quotient(DLimb u, DLimb v, DLimb& r) {
  const Limb uhi = static_cast<Limb>(u >> kLimbBits);
  if (uhi == 0) {
    const Limb q = static_cast<Limb>(u) / static_cast<Limb>(v);
    r = static_cast<Limb>(u) % static_cast<Limb>(v);
    return q;
  }
  const int shift = kLimbBits - std::countl_zero(uhi);
  const Limb uh = static_cast<Limb>(u >> shift);
  const Limb vh = static_cast<Limb>(v >> shift);
  if (vh < (Limb{1} << 32)) {
    // A quotient near 2^31 or above: rare, and too far for the estimate.
    const DLimb q = u / v;
    r = u - q * v;
    return q;
  }
  Limb q = uh / (vh + 1);
  r = u - static_cast<DLimb>(q) * v;
  while (r >= v) {
    r -= v;
    ++q;
  }
  return q;
}

}  // namespace

namespace {

// The first steps on the top limbs alone, in one-limb arithmetic, under the same bound: about
// half of the steps, each with half the operations. Returns false when they leave the pair in
// the wrong order (u, v are then unchanged).
bool TopLimbSteps(DLimb& u, DLimb& v, Matrix& mat) {
  Limb a = static_cast<Limb>(u >> kLimbBits), b = static_cast<Limb>(v >> kLimbBits);
  Limb m00 = 1, m01 = 0, m10 = 0, m11 = 1, last_q = 0;
  int steps = 0;
  while (b != 0) {
    Limb r = a - b;
    Limb q = 1;
    if (r >= b) {
      q = 2;
      r -= b;
      if (r >= b) {
        q = a / b;
        r = a % b;
      }
    }
    // Accepted entries stay below b; a large q may still carry the sum past 64 bits.
    const DLimb w0 = static_cast<DLimb>(q) * m00 + m01;
    if (w0 > r) break;
    const Limb c1 = q * m10 + m11;
    m01 = m00;
    m00 = static_cast<Limb>(w0);
    m11 = m10;
    m10 = c1;
    a = b;
    b = r;
    last_q = q;
    ++steps;
  }
  // (u; v) := the inverse times (u; v); exact modulo 2^128, and both results fit. The low limbs
  // can leave the pair the wrong way round after the last step; one step fewer then usually
  // serves.
  for (int tries = 0; tries < 2 && steps > 0; ++tries) {
    DLimb x = static_cast<DLimb>(m11) * u - static_cast<DLimb>(m01) * v;
    DLimb y = static_cast<DLimb>(m00) * v - static_cast<DLimb>(m10) * u;
    if (steps % 2 != 0) {
      x = -x;
      y = -y;
    }
    if (y != 0 && x > y) {
      u = x;
      v = y;
      mat = Matrix{m00, m01, m10, m11, steps};
      return true;
    }
    const Limb p01 = m00 - last_q * m01, p11 = m10 - last_q * m11;
    m00 = m01;
    m10 = m11;
    m01 = p01;
    m11 = p11;
    --steps;
  }
  return steps == 0;
}

}  // namespace

Matrix LeadingMatrix(DLimb u, DLimb v) {
  constexpr Limb kLimit = Limb{1} << 63;
  Matrix top;
  if ((u >> (2 * kLimbBits - 1)) != 0 && !TopLimbSteps(u, v, top)) top = Matrix{};
  Limb m00 = top.m00, m01 = top.m01, m10 = top.m10, m11 = top.m11;
  int steps = top.steps;
  while (v != 0) {
    // Most quotients are 1 or 2: subtracting is far cheaper than a two-limb division.
    DLimb r = u - v;
    Limb c0, c1;
    if (r < v) {
      c0 = m00 + m01;  // both below 2^63
      c1 = m10 + m11;
    } else {
      DLimb q = 2;
      r -= v;
      if (r >= v) {
        q = Quotient(u, v, r);
      }
      if (q >= kLimit) break;
      // One-limb products: a two-limb q would cost three multiplications each.
      const Limb ql = static_cast<Limb>(q);
      const DLimb w0 = static_cast<DLimb>(ql) * m00 + m01;
      const DLimb w1 = static_cast<DLimb>(ql) * m10 + m11;
      if (w0 >= kLimit) break;
      c0 = static_cast<Limb>(w0);
      c1 = static_cast<Limb>(w1);
    }
    // The new remainder must exceed its column's entries: then the error that the low parts
    // of the full numbers bring through the matrix cannot make the reduced number negative.
    // The first row's entries are never below the second's, so c0 bounds the column.
    if (c0 >= kLimit || r < c0) break;
    m01 = m00;
    m00 = c0;
    m11 = m10;
    m10 = c1;
    u = v;
    v = r;
    ++steps;
  }
  return Matrix{m00, m01, m10, m11, steps};
}

}  // namespace modinv_detail

namespace {

using modinv_detail::Matrix;
__extension__ typedef __int128 SWide;

// (u; v) := the inverse of the matrix times (u; v), in place on n limbs, in one pass: with
// det = +1 that is (m11 u - m01 v; m00 v - m10 u), with det = -1 its negation. Both results are
// known to be positive and to fit n limbs; entries below 2^63 keep each limb's sum in a signed
// 128-bit word. Both kernels are kept out of line: inlined, the main loop's registers run short
// and the entries are reloaded from the stack at every limb.
template <bool kEven>
[[gnu::noinline]] void ReduceByMatrix(Limb* u, Limb* v, size_t n, const Matrix& mat) {
  SWide cu = 0, cv = 0;
  for (size_t i = 0; i < n; ++i) {
    const Limb ui = u[i], vi = v[i];
    SWide x = static_cast<SWide>(static_cast<DLimb>(mat.m11) * ui) -
              static_cast<SWide>(static_cast<DLimb>(mat.m01) * vi);
    SWide y = static_cast<SWide>(static_cast<DLimb>(mat.m00) * vi) -
              static_cast<SWide>(static_cast<DLimb>(mat.m10) * ui);
    if constexpr (!kEven) {
      x = -x;
      y = -y;
    }
    x += cu;
    y += cv;
    u[i] = static_cast<Limb>(x);
    v[i] = static_cast<Limb>(y);
    cu = x >> kLimbBits;
    cv = y >> kLimbBits;
  }
  assert(cu == 0 && cv == 0);
}

// (t0, t1) := (m11 t0 + m01 t1, m10 t0 + m00 t1) over n limbs, the carries going to limb n
// (zero before, as both stay below the modulus).
[[gnu::noinline]] void CofactorsByMatrix(Limb* t0, Limb* t1, size_t n, const Matrix& mat) {
  DLimb c0 = 0, c1 = 0;
  for (size_t i = 0; i < n; ++i) {
    const Limb a = t0[i], b = t1[i];
    const DLimb x = static_cast<DLimb>(mat.m11) * a + static_cast<DLimb>(mat.m01) * b + c0;
    const DLimb y = static_cast<DLimb>(mat.m10) * a + static_cast<DLimb>(mat.m00) * b + c1;
    t0[i] = static_cast<Limb>(x);
    t1[i] = static_cast<Limb>(y);
    c0 = x >> kLimbBits;
    c1 = y >> kLimbBits;
  }
  t0[n] = static_cast<Limb>(c0);
  t1[n] = static_cast<Limb>(c1);
}

// t0 += q * t1, where both stay below m and so within t0.size() limbs.
void AddProduct(std::span<Limb> t0, std::span<const Limb> q, std::span<const Limb> t1,
                std::vector<Limb>& product) {
  const size_t nq = NormLength(q);
  const size_t nt = NormLength(t1);
  if (nq == 0 || nt == 0) return;
  if (nq == 1) {
    const Limb carry = AddMul1(t0.first(nt), t1.first(nt), q[0]);
    Add1(t0.subspan(nt), carry);
    return;
  }
  product.resize(nq + nt);
  Mul(product, q.first(nq), t1.first(nt));
  const size_t np = NormLength(product);
  AddN(t0, t0, std::span<const Limb>(product).first(np));
}

// One half-gcd on the remainders r0, r1 (n0 limbs, zero above), the cofactors (tn limbs, a spare
// one above) following its matrix: with det 1 the sign of each coefficient is kept. Returns false
// when the half-gcd finds nothing to do. Kept out of line: inlined, it slows the Lehmer loop.
[[gnu::noinline]] bool HgcdRound(std::span<Limb> r0, std::span<Limb> r1, size_t n0,
                                 std::span<Limb> t0, std::span<Limb> t1, size_t tn) {
  using hgcd_detail::Nat;
  Nat u(r0.begin(), r0.begin() + static_cast<std::ptrdiff_t>(n0));
  Nat v(r1.begin(), r1.begin() + static_cast<std::ptrdiff_t>(n0));
  hgcd_detail::Matrix mat;
  if (!hgcd_detail::Hgcd(u, v, mat)) return false;
  std::fill(r0.begin(), r0.begin() + static_cast<std::ptrdiff_t>(n0), Limb{0});
  std::fill(r1.begin(), r1.begin() + static_cast<std::ptrdiff_t>(n0), Limb{0});
  std::copy(u.begin(), u.end(), r0.begin());
  std::copy(v.begin(), v.end(), r1.begin());
  // (t0, t1) := (m11 t0 + m01 t1, m10 t0 + m00 t1); both stay below the modulus.
  Nat c0(t0.begin(), t0.begin() + static_cast<std::ptrdiff_t>(tn));
  Nat c1(t1.begin(), t1.begin() + static_cast<std::ptrdiff_t>(tn));
  c0.resize(NormLength(c0));
  c1.resize(NormLength(c1));
  auto combine = [](std::span<Limb> out, const Nat& x, const Nat& cx, const Nat& y, const Nat& cy) {
    std::fill(out.begin(), out.end(), Limb{0});
    std::vector<Limb> product;
    for (const auto& [p, q] : {std::pair<const Nat&, const Nat&>{x, cx}, {y, cy}}) {
      if (p.empty() || q.empty()) continue;
      product.assign(p.size() + q.size(), 0);
      Mul(product, p, q);
      const size_t np = NormLength(product);
      assert(np <= out.size());
      [[maybe_unused]] const Limb carry = AddN(out, out, std::span<const Limb>(product).first(np));
      assert(carry == 0);
    }
  };
  combine(t0, mat.m11, c0, mat.m01, c1);
  combine(t1, mat.m10, c0, mat.m00, c1);
  return true;
}

// The half-gcd phase on long remainders: r0 > r1 (k limbs, zero above) reduced until they are
// short, the cofactors at (t0, t1) = (0, 1) on entry set for the result. Each round acts on the
// row (t0, t1) by a matrix; their product is formed right to left at the end, which multiplies
// pieces of like lengths instead of long cofactors by short matrices in every round. Returns the
// limbs of the cofactors and whether the steps turned the sign of t1's coefficient.
struct PhaseResult {
  size_t tn = 1;
  bool turned = false;
};
[[gnu::noinline]] PhaseResult HgcdPhase(std::span<Limb> r0, std::span<Limb> r1, std::span<Limb> t0,
                                        std::span<Limb> t1) {
  bool turned = false;
  using hgcd_detail::Matrix;
  using hgcd_detail::Nat;
  const size_t k = r0.size();
  const auto worth = [k](size_t n0) {
    return n0 >= kModInverseHgcdThreshold || (n0 >= kModInverseHgcdLateThreshold && 2 * n0 <= k);
  };
  if (!worth(NormLength(r0))) return {};
  Nat u(r0.begin(), r0.end()), v(r1.begin(), r1.end());
  u.resize(NormLength(u));
  v.resize(NormLength(v));
  std::vector<Matrix> steps;
  while (!v.empty() && worth(u.size())) {
    CheckStop();
    Matrix mat, step;
    if (hgcd_detail::Hgcd(u, v, mat)) {
      // (t0, t1) := (m11 t0 + m01 t1, m10 t0 + m00 t1), columns swapped with the pair.
      step = Matrix{mat.m11, mat.m10, mat.m01, mat.m00};
      if (Compare(u, v) < 0) {
        std::swap(u, v);
        std::swap(step.m00, step.m01);
        std::swap(step.m10, step.m11);
        turned = !turned;
      }
    } else {
      // Nothing for the half-gcd (a large quotient, or the two close): one division,
      // (t0, t1) := (t1, t0 + q t1).
      Nat q(u.size() - v.size() + 1), rem(v.size());
      DivMod(q, rem, u, v);
      q.resize(NormLength(q));
      rem.resize(NormLength(rem));
      u = std::move(v);
      v = std::move(rem);
      step = Matrix{{}, {1}, {1}, std::move(q)};
      turned = !turned;
    }
    steps.push_back(std::move(step));
  }
  std::fill(r0.begin(), r0.end(), Limb{0});
  std::fill(r1.begin(), r1.end(), Limb{0});
  std::copy(u.begin(), u.end(), r0.begin());
  std::copy(v.begin(), v.end(), r1.begin());
  if (steps.empty()) return {};
  // (t0, t1) = (0, 1) steps[0] ... steps[last]: the second row of the product.
  Nat c0 = steps[0].m10, c1 = steps[0].m11;
  if (steps.size() > 1) {
    Matrix rest = std::move(steps.back());
    for (size_t i = steps.size() - 1; i-- > 1;) rest = hgcd_detail::Product(steps[i], rest);
    c0 = hgcd_detail::SumOfProducts(steps[0].m10, rest.m00, steps[0].m11, rest.m10);
    c1 = hgcd_detail::SumOfProducts(steps[0].m10, rest.m01, steps[0].m11, rest.m11);
  }
  assert(c0.size() <= k && c1.size() <= k);
  std::fill(t0.begin(), t0.end(), Limb{0});
  std::fill(t1.begin(), t1.end(), Limb{0});
  std::copy(c0.begin(), c0.end(), t0.begin());
  std::copy(c1.begin(), c1.end(), t1.begin());
  return {std::max<size_t>(1, std::max(c0.size(), c1.size())), turned};
}

bool IsOne(std::span<const Limb> a) {
  return NormLength(a) == 1 && a[0] == 1;
}

// out := ax * x + by * y, known to fit out.size() == x.size() limbs.
void Sum(std::span<Limb> out, std::span<const Limb> x, Limb ax, std::span<const Limb> y, Limb by) {
  [[maybe_unused]] Limb carry = Mul1(out, x, ax);
  carry += AddMul1(out, y, by);
  assert(carry == 0);
}

// 128 bits of x from bit `low` upward (x is below 2^(low + 128)).
DLimb Window128(std::span<const Limb> x, size_t low) {
  auto limb = [&](size_t i) { return i < x.size() ? x[i] : Limb{0}; };
  const size_t p = low / kLimbBits;
  const int off = static_cast<int>(low % kLimbBits);
  DLimb w = static_cast<DLimb>(limb(p + 1)) << kLimbBits | limb(p);
  if (off != 0) w = w >> off | static_cast<DLimb>(limb(p + 2)) << (2 * kLimbBits - off);
  return w;
}

}  // namespace

bool ModInverse(std::span<Limb> x, std::span<const Limb> a, std::span<const Limb> m) {
  const size_t k = m.size();
  assert(k >= 1 && m[k - 1] != 0 && x.size() == k);
  const size_t na = NormLength(a);
  if (na == 0) return false;
  // One block: the remainders r0 > r1 (k limbs), the coefficient magnitudes t0, t1 of a with
  // (-1)^(i+1) t_i a = r_i (mod m), a quotient and a remainder; the t's keep a spare limb for
  // the carry of a combination while it is formed.
  std::vector<Limb> pool(6 * k + 4, 0);
  std::span<Limb> r0(pool.data(), k);
  std::span<Limb> r1(pool.data() + k, k);
  std::span<Limb> t0(pool.data() + 2 * k, k + 1);
  std::span<Limb> t1(pool.data() + 3 * k + 1, k + 1);
  const std::span<Limb> q(pool.data() + 4 * k + 2, k + 1);
  const std::span<Limb> rem(pool.data() + 5 * k + 3, k);
  std::copy(m.begin(), m.end(), r0.begin());
  if (Compare(a.first(na), m) >= 0) {
    std::vector<Limb> quotient(na - k + 1);
    DivMod(quotient, r1, a.first(na), m);
  } else {
    std::copy_n(a.begin(), na, r1.begin());
  }
  t1[0] = 1;
  const PhaseResult phase = HgcdPhase(r0, r1, t0, t1);
  size_t tn = phase.tn;      // limbs that hold t0 and t1
  bool odd = !phase.turned;  // the sign of t1's coefficient is +
  std::vector<Limb> product;
  std::vector<Limb> last;

  // The cofactor of a remainder that is 1, and the sign of its coefficient.
  std::span<const Limb> inverse;
  bool positive = false;
  // Both remainders are zero from limb `len` on: their lengths are found without scanning the
  // limbs the steps have already cleared.
  size_t len = k;
  while (true) {
    CheckStop();
    const size_t n1 = NormLength(r1.first(len));
    if (n1 == 0) {
      // A division step that leaves 0 after a remainder of 1 cannot happen (1 is caught
      // first), so r0 above 1 is a common factor.
      if (!IsOne(r0)) return false;
      inverse = t0;
      positive = !odd;
      break;
    }
    if (IsOne(r1.first(n1))) {
      inverse = t1;
      positive = odd;
      break;
    }
    const size_t n0 = NormLength(r0.first(len));
    len = n0;
    if (n0 == 1) {
      // Both remainders fit one limb: finish with machine division, gathering the cofactor
      // combination (t0, t1) -> (al0 t0 + be0 t1, al1 t0 + be1 t1), whose terms stay below r0.
      Limb u0 = r0[0];
      Limb u1 = r1[0];
      Limb al0 = 1, be0 = 0, al1 = 0, be1 = 1;
      while (u1 > 1) {
        const Limb quotient = u0 / u1;
        const Limb next = u0 % u1;
        const Limb al = al0 + quotient * al1;
        const Limb be = be0 + quotient * be1;
        al0 = al1;
        be0 = be1;
        al1 = al;
        be1 = be;
        odd = !odd;
        u0 = u1;
        u1 = next;
      }
      if (u1 == 0) return false;
      last.assign(k + 1, 0);
      Sum(last, t0, al1, t1, be1);
      inverse = last;
      positive = odd;
      break;
    }
    // Remainders the phase above left long, with cofactors as long already (moduli just short
    // of its threshold): a half-gcd halves them at the cost of a few products. When it has
    // nothing to do, the quotient is large or the two are close, and one division serves.
    const bool half = n0 >= (tn >= n0 ? kModInverseHgcdLateThreshold : kModInverseHgcdThreshold);
    if (half && HgcdRound(r0, r1, n0, t0, t1, tn)) {
      tn = std::max(NormLength(t0), NormLength(t1));
      if (Compare(r0.first(n0), r1.first(n0)) < 0) {
        std::swap(r0, r1);
        std::swap(t0, t1);
        odd = !odd;
      }
      continue;
    }
    const size_t bits = (n0 - 1) * kLimbBits + static_cast<size_t>(std::bit_width(r0[n0 - 1]));
    const size_t low = bits > 2 * kLimbBits ? bits - 2 * kLimbBits : 0;
    const Matrix mat = half ? Matrix{}
                            : modinv_detail::LeadingMatrix(Window128(r0.first(n0), low),
                                                           Window128(r1.first(n0), low));
    if (mat.steps > 0) {
      if (mat.steps % 2 == 0) {
        ReduceByMatrix<true>(r0.data(), r1.data(), n0, mat);
      } else {
        ReduceByMatrix<false>(r0.data(), r1.data(), n0, mat);
        odd = !odd;
      }
      CofactorsByMatrix(t0.data(), t1.data(), tn, mat);
      tn = std::max(NormLength(t0.first(tn + 1)), NormLength(t1.first(tn + 1)));
      // The low parts may leave the pair the wrong way round; swapping keeps the invariant
      // with the sign of r1's coefficient turned.
      if (Compare(r0.first(n0), r1.first(n0)) < 0) {
        std::swap(r0, r1);
        std::swap(t0, t1);
        odd = !odd;
      }
      continue;
    }
    // The leading parts settle nothing (a large quotient): one full division step.
    const std::span<Limb> quotient = q.first(n0 - n1 + 1);
    const std::span<Limb> remainder = rem.first(n1);
    DivMod(quotient, remainder, r0.first(n0), r1.first(n1));
    AddProduct(t0, quotient, t1, product);
    std::fill(r0.begin(), r0.end(), Limb{0});
    std::copy(remainder.begin(), remainder.end(), r0.begin());
    std::swap(r0, r1);
    std::swap(t0, t1);
    tn = std::max(NormLength(t0), NormLength(t1));
    odd = !odd;
  }
  // The cofactor is below m; the inverse is it or m minus it by the sign of its coefficient.
  assert(inverse[k] == 0);
  if (positive) {
    std::copy_n(inverse.begin(), k, x.begin());
  } else {
    SubN(x, m, inverse.first(k));
  }
  return true;
}

}  // namespace bigarith::kernels
