#include "numerion/kernels/modinv.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "numerion/kernels/add.h"
#include "numerion/kernels/divmod.h"
#include "numerion/kernels/mul.h"
#include "numerion/kernels/mul1.h"
#include "numerion/kernels/sub.h"

namespace bigarith::kernels {

namespace {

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

bool IsOne(std::span<const Limb> a) {
  return NormLength(a) == 1 && a[0] == 1;
}

// out := ax * x - by * y, known to be non-negative and to fit out.size() == x.size() limbs.
void Combine(std::span<Limb> out, std::span<const Limb> x, Limb ax, std::span<const Limb> y,
             Limb by) {
  [[maybe_unused]] const Limb carry = Mul1(out, x, ax);
  [[maybe_unused]] const Limb borrow = SubMul1(out, y, by);
  assert(carry == borrow);
}

// out := ax * x + by * y, known to fit out.size() == x.size() limbs.
void Sum(std::span<Limb> out, std::span<const Limb> x, Limb ax, std::span<const Limb> y, Limb by) {
  [[maybe_unused]] Limb carry = Mul1(out, x, ax);
  carry += AddMul1(out, y, by);
  assert(carry == 0);
}

// 63 bits of x from bit `low` upward (x has n limbs and is below 2^(low + 63)).
Limb Window63(std::span<const Limb> x, size_t n, size_t low) {
  const size_t p = low / kLimbBits;
  const int off = static_cast<int>(low % kLimbBits);
  Limb w = p < n ? x[p] >> off : 0;
  if (off != 0 && p + 1 < n) w |= x[p + 1] << (kLimbBits - off);
  return w & (~Limb{0} >> 1);
}

// Lehmer's step: the Euclidean quotients that the top 63 bits of u >= v determine, gathered into
// the matrix (a b; c d) with u' = a u + b v, v' = c u + d v; returns the number of steps, 0 when
// not even the first quotient is certain. The signs alternate: a, d >= 0 >= b, c after an even
// number of steps, the other way round after an odd one; the magnitudes come back.
int LehmerMatrix(Limb uh, Limb vh, Limb& a, Limb& b, Limb& c, Limb& d) {
  __extension__ typedef __int128 Wide;
  Wide u = uh, v = vh, A = 1, B = 0, C = 0, D = 1;
  int steps = 0;
  while (true) {
    const Wide den1 = v + C;
    const Wide den2 = v + D;
    const Wide num1 = u + A;
    const Wide num2 = u + B;
    if (v == 0 || den1 <= 0 || den2 <= 0 || num1 < 0 || num2 < 0) break;
    const Wide q = num1 / den1;
    if (q != num2 / den2) break;
    Wide t = A - q * C;
    A = C;
    C = t;
    t = B - q * D;
    B = D;
    D = t;
    t = u - q * v;
    u = v;
    v = t;
    ++steps;
  }
  auto magnitude = [](Wide x) { return static_cast<Limb>(x < 0 ? -x : x); };
  a = magnitude(A);
  b = magnitude(B);
  c = magnitude(C);
  d = magnitude(D);
  return steps;
}

}  // namespace

bool ModInverse(std::span<Limb> x, std::span<const Limb> a, std::span<const Limb> m) {
  const size_t k = m.size();
  assert(k >= 1 && m[k - 1] != 0 && x.size() == k);
  // Remainders r0 > r1 and the coefficient magnitudes t0, t1 of a: (-1)^(i+1) t_i a = r_i.
  std::vector<Limb> r0(m.begin(), m.end());
  std::vector<Limb> r1(k, 0);
  const size_t na = NormLength(a);
  if (na == 0) return false;
  if (Compare(a.first(na), m) >= 0) {
    std::vector<Limb> q(na - k + 1);
    DivMod(q, r1, a.first(na), m);
  } else {
    std::copy_n(a.begin(), na, r1.begin());
  }
  // One spare limb keeps the carry of t0 + q t1 in range while it is formed.
  std::vector<Limb> t0(k + 1, 0);
  std::vector<Limb> t1(k + 1, 0);
  t1[0] = 1;
  bool odd = true;  // the sign of t1's coefficient is +
  std::vector<Limb> q(k + 1);
  std::vector<Limb> rem(k);
  std::vector<Limb> product;
  std::vector<Limb> next_r0(k), next_r1(k), next_t0(k + 1), next_t1(k + 1);

  // The cofactor of a remainder that is 1, and the sign of its coefficient.
  std::span<const Limb> inverse;
  bool positive = false;
  while (true) {
    const size_t n1 = NormLength(r1);
    if (n1 == 0) {
      // A Lehmer step may pass a remainder of 1 and stop on 0 after it: then r0 is 1.
      if (!IsOne(r0)) return false;
      inverse = t0;
      positive = !odd;
      break;
    }
    if (IsOne(std::span<const Limb>(r1).first(n1))) {
      inverse = t1;
      positive = odd;
      break;
    }
    const size_t n0 = NormLength(r0);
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
      Sum(next_t1, t0, al1, t1, be1);
      inverse = next_t1;
      positive = odd;
      break;
    }
    Limb ma, mb, mc, md;
    const size_t bits = (n0 - 1) * kLimbBits + static_cast<size_t>(std::bit_width(r0[n0 - 1]));
    const size_t low = bits > 63 ? bits - 63 : 0;
    const int steps = LehmerMatrix(Window63(r0, n0, low), Window63(r1, n0, low), ma, mb, mc, md);
    if (steps > 0) {
      const auto u = std::span<const Limb>(r0).first(n0);
      const auto v = std::span<const Limb>(r1).first(n0);
      const auto out0 = std::span(next_r0).first(n0);
      const auto out1 = std::span(next_r1).first(n0);
      if (steps % 2 == 0) {
        Combine(out0, u, ma, v, mb);
        Combine(out1, v, md, u, mc);
      } else {
        Combine(out0, v, mb, u, ma);
        Combine(out1, u, mc, v, md);
      }
      std::fill(next_r0.begin() + static_cast<std::ptrdiff_t>(n0), next_r0.end(), Limb{0});
      std::fill(next_r1.begin() + static_cast<std::ptrdiff_t>(n0), next_r1.end(), Limb{0});
      Sum(next_t0, t0, ma, t1, mb);
      Sum(next_t1, t0, mc, t1, md);
      std::swap(r0, next_r0);
      std::swap(r1, next_r1);
      std::swap(t0, next_t0);
      std::swap(t1, next_t1);
      if (steps % 2 == 1) odd = !odd;
      continue;
    }
    // The top bits settle nothing (a large quotient): one full division step.
    const std::span<Limb> quotient = std::span(q).first(n0 - n1 + 1);
    const std::span<Limb> remainder = std::span(rem).first(n1);
    DivMod(quotient, remainder, std::span<const Limb>(r0).first(n0),
           std::span<const Limb>(r1).first(n1));
    AddProduct(t0, quotient, t1, product);
    std::fill(r0.begin(), r0.end(), Limb{0});
    std::copy(remainder.begin(), remainder.end(), r0.begin());
    std::swap(r0, r1);
    std::swap(t0, t1);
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
