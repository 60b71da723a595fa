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
