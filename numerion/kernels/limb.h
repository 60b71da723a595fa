// Word-level building blocks shared by the arithmetic kernels.
//
// A natural number is a span of 64-bit limbs, least significant first. Kernels take spans whose
// lengths they state, never allocate unless they say so, and leave normalization to the caller.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

#if defined(NUMERION_X86_64)
#include <x86intrin.h>
#endif

namespace bigarith::kernels {

using Limb = uint64_t;
__extension__ typedef unsigned __int128 DLimb;

inline constexpr int kLimbBits = 64;
inline constexpr size_t kLimbBytes = sizeof(Limb);

constexpr size_t LimbsForBytes(size_t bytes) {
  return (bytes + kLimbBytes - 1) / kLimbBytes;
}

// Length of a without its zero limbs at the top; 0 for zero.
inline size_t NormLength(std::span<const Limb> a) {
  size_t n = a.size();
  while (n > 0 && a[n - 1] == 0) --n;
  return n;
}

// x + y + carry; carry (0 or 1) becomes the carry out.
inline Limb AddCarry(Limb x, Limb y, unsigned char& carry) {
#if defined(NUMERION_X86_64)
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

// -1, 0 or 1 as a <, =, > b; the spans may have zero limbs at the top.
int Compare(std::span<const Limb> a, std::span<const Limb> b);

// Little-endian bytes to limbs; limbs beyond the bytes are zeroed.
// Needs limbs.size() >= LimbsForBytes(bytes.size()).
void BytesToLimbs(std::span<const uint8_t> bytes, std::span<Limb> limbs);

// The low bytes.size() bytes of the limbs. Needs bytes.size() <= limbs.size() * kLimbBytes.
void LimbsToBytes(std::span<const Limb> limbs, std::span<uint8_t> bytes);

}  // namespace bigarith::kernels
