#include "numerion/kernels/limb.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace bigarith::kernels {

int Compare(std::span<const Limb> a, std::span<const Limb> b) {
  const size_t na = NormLength(a);
  const size_t nb = NormLength(b);
  if (na != nb) return na < nb ? -1 : 1;
  for (size_t i = na; i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

void BytesToLimbs(std::span<const uint8_t> bytes, std::span<Limb> limbs) {
  assert(limbs.size() >= LimbsForBytes(bytes.size()));
  std::fill(limbs.begin(), limbs.end(), Limb{0});
  if constexpr (std::endian::native == std::endian::little) {
    if (!bytes.empty()) std::memcpy(limbs.data(), bytes.data(), bytes.size());
  } else {
    for (size_t i = 0; i < bytes.size(); ++i) {
      limbs[i / kLimbBytes] |= Limb{bytes[i]} << (8 * (i % kLimbBytes));
    }
  }
}

void LimbsToBytes(std::span<const Limb> limbs, std::span<uint8_t> bytes) {
  assert(bytes.size() <= limbs.size() * kLimbBytes);
  if constexpr (std::endian::native == std::endian::little) {
    if (!bytes.empty()) std::memcpy(bytes.data(), limbs.data(), bytes.size());
  } else {
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<uint8_t>(limbs[i / kLimbBytes] >> (8 * (i % kLimbBytes)));
    }
  }
}

}  // namespace bigarith::kernels
