#include "numerion/kernels/add.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace bigarith::kernels {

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

Limb AddN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  assert(a.size() >= b.size() && r.size() == a.size());
  unsigned char carry = 0;
  size_t i = 0;
  // Four limbs a round keeps the carry in the flags and the sums in registers.
  for (; i + 4 <= b.size(); i += 4) {
    const Limb s0 = AddCarry(a[i], b[i], carry);
    const Limb s1 = AddCarry(a[i + 1], b[i + 1], carry);
    const Limb s2 = AddCarry(a[i + 2], b[i + 2], carry);
    const Limb s3 = AddCarry(a[i + 3], b[i + 3], carry);
    r[i] = s0;
    r[i + 1] = s1;
    r[i + 2] = s2;
    r[i + 3] = s3;
  }
  for (; i < b.size(); ++i) r[i] = AddCarry(a[i], b[i], carry);
  for (; i < a.size(); ++i) r[i] = AddCarry(a[i], 0, carry);
  return carry;
}

Limb Add1(std::span<Limb> a, Limb v) {
  for (size_t i = 0; i < a.size() && v != 0; ++i) {
    a[i] += v;
    v = a[i] < v;
  }
  return v;
}

}  // namespace bigarith::kernels
