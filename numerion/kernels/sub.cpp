#include "numerion/kernels/sub.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace bigarith::kernels {

namespace {

inline Limb SubBorrow(Limb x, Limb y, unsigned char& borrow) {
#if defined(__x86_64__)
  unsigned long long d;
  borrow = _subborrow_u64(borrow, x, y, &d);
  return d;
#else
  const Limb d = x - y;
  const Limb t = d - borrow;
  borrow = static_cast<unsigned char>((x < y) | (d < borrow));
  return t;
#endif
}

}  // namespace

Limb SubN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  assert(a.size() >= b.size() && r.size() == a.size());
  unsigned char borrow = 0;
  size_t i = 0;
  // Four limbs a round keeps the borrow in the flags and the sums in registers.
  for (; i + 4 <= b.size(); i += 4) {
    const Limb s0 = SubBorrow(a[i], b[i], borrow);
    const Limb s1 = SubBorrow(a[i + 1], b[i + 1], borrow);
    const Limb s2 = SubBorrow(a[i + 2], b[i + 2], borrow);
    const Limb s3 = SubBorrow(a[i + 3], b[i + 3], borrow);
    r[i] = s0;
    r[i + 1] = s1;
    r[i + 2] = s2;
    r[i + 3] = s3;
  }
  for (; i < b.size(); ++i) r[i] = SubBorrow(a[i], b[i], borrow);
  for (; i < a.size(); ++i) r[i] = SubBorrow(a[i], 0, borrow);
  return borrow;
}

Limb Sub1(std::span<Limb> a, Limb v) {
  for (size_t i = 0; i < a.size() && v != 0; ++i) {
    const Limb before = a[i];
    a[i] -= v;
    v = before < v;
  }
  return v;
}

}  // namespace bigarith::kernels
