// Schoolbook products for the sizes below the Karatsuba thresholds: 64-bit limbs, 128-bit
// partial products.
#include "numerion/kernels/mul1.h"
#include "numerion/kernels/mul_internal.h"
#include "numerion/kernels/shift.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace bigarith::kernels::mul_detail {

namespace {

inline Limb AddCarry(Limb x, Limb y, unsigned char& carry) {
#if defined(__x86_64__)
  unsigned long long s;
  carry = _addcarry_u64(carry, x, y, &s);
  return s;
#else
  const Limb s = x + y;
  const Limb t = s + carry;
  carry = static_cast<unsigned char>((s < x) | (t < s));
  return t;
#endif
}

}  // namespace

// Schoolbook product, two rows of b per pass over r so r is read and written half as often.
void MulSchoolbook(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  const size_t na = a.size(), nb = b.size();
  assert(na >= nb && nb >= 1 && r.size() == na + nb);
  r[na] = Mul1(r.first(na), a, b[0]);
  size_t j = 1;
  for (; j + 1 < nb; j += 2) {
    const Limb b0 = b[j], b1 = b[j + 1];
    Limb* row = r.data() + j;
    Limb c0 = 0, c1 = 0;  // pending limbs for positions i + 1 and i + 2
    for (size_t i = 0; i < na; ++i) {
      // Each sum is at most (2^64 - 1)^2 + 2 (2^64 - 1) = 2^128 - 1.
      const DLimb t = static_cast<DLimb>(a[i]) * b0 + row[i] + c0;
      row[i] = static_cast<Limb>(t);
      const DLimb u = static_cast<DLimb>(a[i]) * b1 + static_cast<Limb>(t >> kLimbBits) + c1;
      c0 = static_cast<Limb>(u);
      c1 = static_cast<Limb>(u >> kLimbBits);
    }
    row[na] = c0;
    row[na + 1] = c1;
  }
  if (j < nb) r[j + na] = AddMul1(r.subspan(j, na), a, b[j]);
}

// Schoolbook square: the products below the diagonal once, doubled, plus the diagonal.
void SqrSchoolbook(std::span<Limb> r, std::span<const Limb> a) {
  const size_t n = a.size();
  assert(n >= 1 && r.size() == 2 * n);
  if (n == 1) {
    const DLimb p = static_cast<DLimb>(a[0]) * a[0];
    r[0] = static_cast<Limb>(p);
    r[1] = static_cast<Limb>(p >> kLimbBits);
    return;
  }
  r[0] = 0;
  r[n] = Mul1(r.subspan(1, n - 1), a.subspan(1), a[0]);
  for (size_t i = 1; i + 1 < n; ++i) {
    r[i + n] = AddMul1(r.subspan(2 * i + 1, n - 1 - i), a.subspan(i + 1), a[i]);
  }
  r[2 * n - 1] = 0;
  [[maybe_unused]] const Limb out = LShift(r, r, 1);
  assert(out == 0);
  unsigned char carry = 0;
  for (size_t i = 0; i < n; ++i) {
    const DLimb p = static_cast<DLimb>(a[i]) * a[i];
    r[2 * i] = AddCarry(r[2 * i], static_cast<Limb>(p), carry);
    r[2 * i + 1] = AddCarry(r[2 * i + 1], static_cast<Limb>(p >> kLimbBits), carry);
  }
  assert(carry == 0);
}

}  // namespace bigarith::kernels::mul_detail
