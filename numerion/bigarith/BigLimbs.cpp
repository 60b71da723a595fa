#include "numerion/bigarith/BigLimbs.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>

namespace bigarith {

std::vector<Limb> LoadLimbs(const BigNum& num, size_t extra) {
  const size_t size = static_cast<size_t>(num.Size);
  assert(num.Digits.size() == size);
  std::vector<Limb> limbs(kernels::LimbsForBytes(size) + extra);
  kernels::BytesToLimbs(std::span(num.Digits.data(), size), limbs);
  return limbs;
}

void StoreBytes(std::span<const Limb> limbs, size_t size, BigNum& num) {
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw std::length_error("number too long for a record");
  }
  const size_t stored = std::min(size, limbs.size() * kernels::kLimbBytes);
  if constexpr (std::endian::native == std::endian::little) {
    // One copy into an array of the final size; only bytes beyond the limbs are zero-filled.
    const auto* p = reinterpret_cast<const uint8_t*>(limbs.data());
    if (stored < size && num.Digits.capacity() < size) {
      num.Digits.clear();
      num.Digits.reserve(size);
    }
    num.Digits.assign(p, p + stored);
    num.Digits.resize(size);
  } else {
    num.Digits.resize(size);
    kernels::LimbsToBytes(limbs, std::span(num.Digits.data(), stored));
    std::fill(num.Digits.begin() + static_cast<std::ptrdiff_t>(stored), num.Digits.end(), 0);
  }
  num.Size = static_cast<int32_t>(size);
}

size_t NormalizedByteCount(std::span<const Limb> limbs) {
  const size_t n = kernels::NormLength(limbs);
  if (n == 0) return 1;
  return (n - 1) * kernels::kLimbBytes + (std::bit_width(limbs[n - 1]) + 7) / 8;
}

void StoreNormalized(std::span<const Limb> limbs, BigNum& num) {
  StoreBytes(limbs, NormalizedByteCount(limbs), num);
}

}  // namespace bigarith
