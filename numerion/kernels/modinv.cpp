#include "numerion/kernels/modinv.h"

#include <algorithm>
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

  while (true) {
    const size_t n1 = NormLength(r1);
    if (n1 == 0) return false;
    if (IsOne(std::span<const Limb>(r1).first(n1))) break;
    const size_t n0 = NormLength(r0);
    if (n0 == 1) {
      // Both remainders fit one limb: finish with machine division.
      Limb u0 = r0[0];
      Limb u1 = r1[0];
      while (u1 > 1) {
        const Limb quotient = u0 / u1;
        const Limb next = u0 % u1;
        AddProduct(t0, std::span<const Limb>(&quotient, 1), t1, product);
        std::swap(t0, t1);
        odd = !odd;
        u0 = u1;
        u1 = next;
      }
      if (u1 == 0) return false;
      break;
    }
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
  // t1 < m; the inverse is t1 or m - t1 by the sign of its coefficient.
  assert(t1[k] == 0);
  if (odd) {
    std::copy_n(t1.begin(), k, x.begin());
  } else {
    SubN(x, m, std::span<const Limb>(t1).first(k));
  }
  return true;
}

}  // namespace bigarith::kernels
