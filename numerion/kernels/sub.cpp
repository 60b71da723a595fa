#include "numerion/kernels/sub.h"

#include <algorithm>
#include <cstring>

namespace bigarith::kernels {

Limb SubN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  assert(a.size() >= b.size() && r.size() == a.size());
  const size_t rounds = b.size() / 4;
  Limb borrow = rounds == 0 ? 0 : sub_detail::SubRounds(r.data(), a.data(), b.data(), rounds);
  size_t i = 4 * rounds;
  for (; i < b.size(); ++i) {
    const Limb x = a[i], y = b[i];
    r[i] = x - y - borrow;
    borrow = (x < y) | ((x - y) < borrow);
  }
  // Above b the borrow dies at the first limb that is not zero; the rest is a copy, or nothing
  // at all in place.
  for (; borrow != 0 && i < a.size(); ++i) {
    const Limb x = a[i];
    r[i] = x - 1;
    borrow = x == 0;
  }
  if (r.data() != a.data()) std::copy(a.begin() + i, a.end(), r.begin() + i);
  return borrow;
}

int64_t SubShortBytesLimbs(uint8_t* r, size_t room, const uint8_t* a, size_t na, const uint8_t* b,
                           size_t nb) {
  uint8_t d[64];
  assert(na >= 1 && na <= sizeof d && nb <= na);
  std::memcpy(d, a, na);
  if (SubBytesLimbs(d, d, na, b, nb) != 0) return -1;
  size_t size = na;
  while (size > 1 && d[size - 1] == 0) --size;
  if (size <= room) std::memcpy(r, d, size);
  return static_cast<int64_t>(size);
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
