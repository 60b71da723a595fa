#include "numerion/kernels/add.h"

#include <algorithm>

namespace bigarith::kernels {

Limb AddN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  assert(a.size() >= b.size() && r.size() == a.size());
  const size_t rounds = b.size() / 4;
  Limb carry = rounds == 0 ? 0 : add_detail::AddRounds(r.data(), a.data(), b.data(), rounds);
  size_t i = 4 * rounds;
  for (; i < b.size(); ++i) {
    const DLimb s = DLimb{a[i]} + b[i] + carry;
    r[i] = static_cast<Limb>(s);
    carry = static_cast<Limb>(s >> kLimbBits);
  }
  // Above b the carry dies at the first limb that is not all ones; the rest is a copy, or
  // nothing at all in place.
  for (; carry != 0 && i < a.size(); ++i) {
    r[i] = a[i] + 1;
    carry = r[i] == 0;
  }
  if (r.data() != a.data()) std::copy(a.begin() + i, a.end(), r.begin() + i);
  return carry;
}

Limb AddShortBytesLimbs(uint8_t* r, const uint8_t* a, size_t na, const uint8_t* b, size_t nb) {
  return AddBytesLimbs(r, a, na, b, nb);
}

Limb Add1(std::span<Limb> a, Limb v) {
  for (size_t i = 0; i < a.size() && v != 0; ++i) {
    a[i] += v;
    v = a[i] < v;
  }
  return v;
}

}  // namespace bigarith::kernels
