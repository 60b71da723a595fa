#include "numerion/kernels/hgcd.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "numerion/kernels/add.h"
#include "numerion/kernels/divmod.h"
#include "numerion/kernels/mul.h"
#include "numerion/kernels/mul1.h"
#include "numerion/kernels/stop.h"
#include "numerion/kernels/sub.h"

namespace bigarith::kernels::hgcd_detail {

namespace {

void Normalize(Nat& x) {
  x.resize(NormLength(x));
}

size_t BitLength(const Nat& x) {
  return x.empty() ? 0 : (x.size() - 1) * kLimbBits + static_cast<size_t>(std::bit_width(x.back()));
}

// x >= B^s.
bool AtLeastPower(const Nat& x, size_t s) {
  return x.size() > s;
}

// |x - y| >= B^s.
bool DifferenceAtLeastPower(const Nat& x, const Nat& y, size_t s) {
  const bool x_larger = Compare(x, y) >= 0;
  const Nat& big = x_larger ? x : y;
  const Nat& small = x_larger ? y : x;
  if (big.size() <= s) return false;
  // Mostly the highest limb where they differ settles it: below limb s the difference is below
  // B^s, and from limb s up a gap of 2 or more there leaves at least B^s.
  size_t i = big.size();
  while (i > 0 && (i > small.size() ? big[i - 1] : big[i - 1] ^ small[i - 1]) == 0) --i;
  if (i <= s) return false;
  const Limb lo = i - 1 < small.size() ? small[i - 1] : 0;
  if (big[i - 1] - lo >= 2) return true;
  Nat d(big.size());
  SubN(d, big, small);
  return NormLength(d) > s;
}

// r += x * y, where the sum is known to fit r (which may grow by the carry).
void AddProduct(Nat& r, const Nat& x, const Nat& y) {
  if (x.empty() || y.empty()) return;
  const size_t need = std::max(r.size(), x.size() + y.size()) + 1;
  r.resize(need, 0);
  if (y.size() == 1 || x.size() == 1) {
    const Nat& row = y.size() == 1 ? x : y;
    const Limb m = y.size() == 1 ? y[0] : x[0];
    const Limb carry = AddMul1(std::span<Limb>(r).first(row.size()), row, m);
    [[maybe_unused]] const Limb out = Add1(std::span<Limb>(r).subspan(row.size()), carry);
    assert(out == 0);
  } else {
    Nat p(x.size() + y.size());
    Mul(p, x, y);
    [[maybe_unused]] const Limb out = AddN(r, r, p);
    assert(out == 0);
  }
  Normalize(r);
}

// r -= x * y, where the result is known to be non-negative.
void SubProduct(Nat& r, const Nat& x, const Nat& y) {
  if (x.empty() || y.empty()) return;
  if (y.size() == 1 || x.size() == 1) {
    const Nat& row = y.size() == 1 ? x : y;
    const Limb m = y.size() == 1 ? y[0] : x[0];
    assert(r.size() >= row.size());
    const Limb borrow = SubMul1(std::span<Limb>(r).first(row.size()), row, m);
    [[maybe_unused]] const Limb out = Sub1(std::span<Limb>(r).subspan(row.size()), borrow);
    assert(out == 0);
  } else {
    Nat p(x.size() + y.size());
    Mul(p, x, y);
    p.resize(NormLength(p));
    assert(r.size() >= p.size());
    [[maybe_unused]] const Limb out = SubN(r, r, p);
    assert(out == 0);
  }
  Normalize(r);
}

// A matrix of the same form with entries below 2^63, found on 128-bit leading parts.
struct Small {
  Limb m00 = 1, m01 = 0, m10 = 0, m11 = 1;
  int steps = 0;
};

// (x mod v) and its quotient for x >= v > 0; most quotients are tiny, so subtract first.
DLimb ModSmallQuotient(DLimb x, DLimb v, DLimb& q) {
  x -= v;
  q = 1;
  for (int i = 0; i < 3 && x >= v; ++i) {
    x -= v;
    ++q;
  }
  if (x >= v) {
    q += x / v;
    x %= v;
  }
  return x;
}

// The steps of the stop rule on u, v against the bound t = 2^h (65 <= h < 128). Every pair on
// the way has both numbers >= t, so the entries stay below 2^(128 - h) <= 2^63.
Small SmallSteps(DLimb u, DLimb v, int h) {
  const DLimb t = static_cast<DLimb>(1) << h;
  Small m;
  if (u < t || v < t) return m;
  while (true) {
    DLimb q;
    if (u > v) {
      if (u - v < t) break;
      u = t + ModSmallQuotient(u - t, v, q);
      m.m01 += static_cast<Limb>(q) * m.m00;
      m.m11 += static_cast<Limb>(q) * m.m10;
    } else {
      if (v - u < t) break;
      v = t + ModSmallQuotient(v - t, u, q);
      m.m00 += static_cast<Limb>(q) * m.m01;
      m.m10 += static_cast<Limb>(q) * m.m11;
    }
    ++m.steps;
  }
  assert((m.m00 | m.m01 | m.m10 | m.m11) < Limb{1} << 63);
  assert(static_cast<DLimb>(m.m00) * m.m11 - static_cast<DLimb>(m.m01) * m.m10 == 1);
  return m;
}

// 128 bits of x from bit `low` upward (x is below 2^(low + 128)).
DLimb Window128(const Nat& x, size_t low) {
  auto limb = [&](size_t i) { return i < x.size() ? x[i] : Limb{0}; };
  const size_t p = low / kLimbBits;
  const int off = static_cast<int>(low % kLimbBits);
  DLimb w = static_cast<DLimb>(limb(p + 1)) << kLimbBits | limb(p);
  if (off != 0) w = w >> off | static_cast<DLimb>(limb(p + 2)) << (2 * kLimbBits - off);
  return w;
}

__extension__ typedef __int128 SWide;

// (a; b) := (m11 a - m01 b; m00 b - m10 a) in one pass; both results are known non-negative.
void ReduceBySmall(Nat& a, Nat& b, const Small& m) {
  const size_t n = std::max(a.size(), b.size());
  a.resize(n, 0);
  b.resize(n, 0);
  SWide ca = 0, cb = 0;
  for (size_t i = 0; i < n; ++i) {
    const Limb ai = a[i], bi = b[i];
    SWide x = static_cast<SWide>(static_cast<DLimb>(m.m11) * ai) -
              static_cast<SWide>(static_cast<DLimb>(m.m01) * bi) + ca;
    SWide y = static_cast<SWide>(static_cast<DLimb>(m.m00) * bi) -
              static_cast<SWide>(static_cast<DLimb>(m.m10) * ai) + cb;
    a[i] = static_cast<Limb>(x);
    b[i] = static_cast<Limb>(y);
    ca = x >> kLimbBits;
    cb = y >> kLimbBits;
  }
  assert(ca == 0 && cb == 0);
  Normalize(a);
  Normalize(b);
}

// (x, y) := (c0 x + c1 y, d0 x + d1 y): one row of a matrix times a small one.
void RowBySmall(Nat& x, Nat& y, Limb c0, Limb c1, Limb d0, Limb d1) {
  const size_t n = std::max(x.size(), y.size());
  x.resize(n + 1, 0);
  y.resize(n + 1, 0);
  DLimb cx = 0, cy = 0;
  for (size_t i = 0; i < n; ++i) {
    const Limb xi = x[i], yi = y[i];
    // Entries below 2^63 keep each sum of two products and a carry within 128 bits.
    const DLimb u = static_cast<DLimb>(c0) * xi + static_cast<DLimb>(c1) * yi + cx;
    const DLimb v = static_cast<DLimb>(d0) * xi + static_cast<DLimb>(d1) * yi + cy;
    x[i] = static_cast<Limb>(u);
    y[i] = static_cast<Limb>(v);
    cx = u >> kLimbBits;
    cy = v >> kLimbBits;
  }
  x[n] = static_cast<Limb>(cx);
  y[n] = static_cast<Limb>(cy);
  Normalize(x);
  Normalize(y);
}

// mat := mat * small: each row (p, q) becomes (s00 p + s10 q, s01 p + s11 q).
void MultiplyBySmall(Matrix& mat, const Small& s) {
  RowBySmall(mat.m00, mat.m01, s.m00, s.m10, s.m01, s.m11);
  RowBySmall(mat.m10, mat.m11, s.m00, s.m10, s.m01, s.m11);
}

// One subtraction step of the stop rule on the full numbers: the larger x (>= y + B^s) becomes
// B^s + (x - B^s) mod y, which is the most multiples of y it can lose and stay >= B^s.
void FullStep(Nat& a, Nat& b, size_t s, Matrix& mat) {
  const bool a_larger = Compare(a, b) > 0;
  Nat& x = a_larger ? a : b;
  const Nat& y = a_larger ? b : a;
  Nat e = x;
  [[maybe_unused]] const Limb borrow = Sub1(std::span<Limb>(e).subspan(s), 1);
  assert(borrow == 0);
  Normalize(e);
  assert(Compare(e, y) >= 0);
  Nat q(e.size() - y.size() + 1);
  Nat r(y.size());
  DivMod(q, r, e, y);
  Normalize(q);
  // r + B^s < y + B^s may need a limb more than y.
  r.resize(std::max(r.size() + 1, s + 1), 0);
  [[maybe_unused]] const Limb carry = Add1(std::span<Limb>(r).subspan(s), 1);
  assert(carry == 0);
  Normalize(r);
  x = std::move(r);
  // a -= q b is undone by a column step of the matrix: column 1 += q column 0, and the other
  // way round for b.
  if (a_larger) {
    AddProduct(mat.m01, q, mat.m00);
    AddProduct(mat.m11, q, mat.m10);
  } else {
    AddProduct(mat.m00, q, mat.m01);
    AddProduct(mat.m10, q, mat.m11);
  }
}

// Steps of the stop rule against B^s (both numbers >= B^s on entry and all along), found on the
// leading 128 bits where that gains something and taken one by one on the full numbers where not,
// until |a - b| < B^s (returns true) or the larger has at most `stop` limbs (returns false).
bool Steps(Nat& a, Nat& b, size_t s, Matrix& mat, size_t stop) {
  while (true) {
    CheckStop();
    assert(AtLeastPower(a, s) && AtLeastPower(b, s));
    if (!DifferenceAtLeastPower(a, b, s)) return true;
    if (std::max(a.size(), b.size()) <= stop) return false;
    const size_t bits = std::max(BitLength(a), BitLength(b));
    // The larger is >= 2 B^s with s >= 2, so it has more than 128 bits.
    const size_t low = bits - 2 * kLimbBits;
    // A bound 2^h on the leading parts keeps the full numbers >= 2^(h - 1 + low) >= B^s.
    const size_t need = s * kLimbBits + 1 > low ? s * kLimbBits + 1 - low : 0;
    const int h = static_cast<int>(std::max<size_t>(65, need));
    if (h < 2 * kLimbBits) {
      const Small m = SmallSteps(Window128(a, low), Window128(b, low), h);
      if (m.steps > 0) {
        ReduceBySmall(a, b, m);
        MultiplyBySmall(mat, m);
        continue;
      }
    }
    FullStep(a, b, s, mat);
  }
}

// (top B^p + c0 x - c1 y) where x, y are below B^p and the result is known non-negative.
Nat Recombine(const Nat& top, size_t p, const Nat& c0, const Nat& x, const Nat& c1, const Nat& y) {
  Nat r(p + top.size(), 0);
  std::copy(top.begin(), top.end(), r.begin() + static_cast<std::ptrdiff_t>(p));
  AddProduct(r, c0, x);
  r.resize(std::max(r.size(), c1.size() + y.size()), 0);
  SubProduct(r, c1, y);
  return r;
}

// Hgcd on the leading limbs from limb p up, and the full numbers reduced by its matrix: with the
// bound B^s' of that call its entries are below B^(s' - 1), so the low parts move the reduced
// numbers by less than B^(p + s' - 1) and they stay above that.
bool TopHgcd(Nat& a, Nat& b, size_t p, Matrix& mat, size_t threshold) {
  if (a.size() <= p || b.size() <= p) return false;
  const auto split = [p](const Nat& x, Nat& hi, Nat& lo) {
    hi.assign(x.begin() + static_cast<std::ptrdiff_t>(p), x.end());
    lo.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(p));
    Normalize(lo);
  };
  Nat ahi, alo, bhi, blo;
  split(a, ahi, alo);
  split(b, bhi, blo);
  if (!Hgcd(ahi, bhi, mat, threshold)) return false;
  a = Recombine(ahi, p, mat.m11, alo, mat.m01, blo);
  b = Recombine(bhi, p, mat.m00, blo, mat.m10, alo);
  return true;
}

}  // namespace

Nat SumOfProducts(const Nat& x, const Nat& y, const Nat& z, const Nat& w) {
  Nat r;
  AddProduct(r, x, y);
  AddProduct(r, z, w);
  return r;
}

Matrix Product(const Matrix& f, const Matrix& g) {
  Matrix out;
  out.m00 = SumOfProducts(f.m00, g.m00, f.m01, g.m10);
  out.m01 = SumOfProducts(f.m00, g.m01, f.m01, g.m11);
  out.m10 = SumOfProducts(f.m10, g.m00, f.m11, g.m10);
  out.m11 = SumOfProducts(f.m10, g.m01, f.m11, g.m11);
  return out;
}

bool Hgcd(Nat& a, Nat& b, Matrix& mat, size_t threshold) {
  assert(threshold >= 4);
  mat = Matrix{};
  Normalize(a);
  Normalize(b);
  const size_t n = std::max(a.size(), b.size());
  const size_t s = n / 2 + 1;
  if (!AtLeastPower(a, s) || !AtLeastPower(b, s) || !DifferenceAtLeastPower(a, b, s)) {
    return false;
  }
  if (n < threshold) {
    Steps(a, b, s, mat, 0);
    return true;
  }
  // The leading half: its bound B^s1 with s1 = (n - p) / 2 + 1 leaves the full numbers above
  // B^(s1 + p - 1) >= B^s, at about three quarters of n.
  const size_t p = n / 2;
  TopHgcd(a, b, p, mat, threshold);
  // Large quotients may leave them longer: steps bring them down before the second half.
  if (Steps(a, b, s, mat, (3 * n) / 4 + 2)) return true;
  // The second call on the leading 2 (n2 - s) limbs: its bound is B^(n2 - s + 1), which the
  // offset p2 = 2 s - n2 lifts to exactly B^s.
  const size_t n2 = std::max(a.size(), b.size());
  assert(n2 > s && n2 <= 2 * s);
  Matrix second;
  if (TopHgcd(a, b, 2 * s - n2, second, threshold)) mat = Product(mat, second);
  Steps(a, b, s, mat, 0);
  assert(std::max({mat.m00.size(), mat.m01.size(), mat.m10.size(), mat.m11.size()}) <= n - s);
  return true;
}

}  // namespace bigarith::kernels::hgcd_detail
