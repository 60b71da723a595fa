// Word-level building blocks shared by the arithmetic kernels.
//
// A natural number is a span of 64-bit limbs, least significant first. Kernels take spans whose
// lengths they state, never allocate unless they say so, and leave normalization to the caller.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// x - y - borrow; borrow (0 or 1) becomes the borrow out.
inline Limb SubBorrow(Limb x, Limb y, unsigned char& borrow) {
#if defined(NUMERION_X86_64)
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

// <c2, c1, c0> += x y: the column sums of the unrolled products.
[[gnu::always_inline]] inline void AddColumnProduct(Limb x, Limb y, Limb& c0, Limb& c1, Limb& c2) {
#if defined(NUMERION_X86_64)
  // One carry chain through the three limbs: compiled from the portable form, each carry goes
  // through a byte register and back to the flag.
  Limb hi;
  asm("mulq %[y]\n\t"
      "addq %%rax, %[c0]\n\t"
      "adcq %%rdx, %[c1]\n\t"
      "adcq $0, %[c2]"
      : [c0] "+r"(c0), [c1] "+r"(c1), [c2] "+r"(c2), "+a"(x), "=d"(hi)
      : [y] "rm"(y)
      : "cc");
#else
  const DLimb p = static_cast<DLimb>(x) * y;
  unsigned char carry = 0;
  c0 = AddCarry(c0, static_cast<Limb>(p), carry);
  c1 = AddCarry(c1, static_cast<Limb>(p >> kLimbBits), carry);
  c2 += carry;
#endif
}

// The limb held by 8 little-endian digit bytes at any address.
inline Limb LoadLimb(const uint8_t* bytes) {
  Limb t;
  std::memcpy(&t, bytes, kLimbBytes);
  if constexpr (std::endian::native == std::endian::big) t = __builtin_bswap64(t);
  return t;
}

inline void StoreLimb(uint8_t* bytes, Limb v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(bytes, &v, kLimbBytes);
}

// The value of 1 to 8 little-endian bytes, read in a few whole pieces and no byte beyond them.
inline Limb LoadShort(const uint8_t* bytes, size_t n) {
  assert(n >= 1 && n <= kLimbBytes);
  if constexpr (std::endian::native == std::endian::little) {
    if (n == kLimbBytes) return LoadLimb(bytes);
    if (n >= 4) {
      // Two four-byte pieces that overlap where n < 8.
      uint32_t lo, hi;
      std::memcpy(&lo, bytes, 4);
      std::memcpy(&hi, bytes + n - 4, 4);
      return Limb{lo} | (Limb{hi} << (8 * (n - 4)));
    }
    return Limb{bytes[0]} | (Limb{bytes[n / 2]} << (8 * (n / 2))) |
           (Limb{bytes[n - 1]} << (8 * (n - 1)));
  } else {
    Limb t = 0;
    for (size_t j = n; j-- > 0;) t = (t << 8) | bytes[j];
    return t;
  }
}

// bytes[0, n) := the low n bytes of v (1 <= n <= 8), written in a few whole pieces.
inline void StoreShort(uint8_t* bytes, size_t n, Limb v) {
  assert(n >= 1 && n <= kLimbBytes);
  if constexpr (std::endian::native == std::endian::little) {
    if (n == kLimbBytes) {
      StoreLimb(bytes, v);
    } else if (n >= 4) {
      const auto lo = static_cast<uint32_t>(v), hi = static_cast<uint32_t>(v >> (8 * (n - 4)));
      std::memcpy(bytes, &lo, 4);
      std::memcpy(bytes + n - 4, &hi, 4);
    } else {
      bytes[0] = static_cast<uint8_t>(v);
      bytes[n / 2] = static_cast<uint8_t>(v >> (8 * (n / 2)));
      bytes[n - 1] = static_cast<uint8_t>(v >> (8 * (n - 1)));
    }
  } else {
    for (size_t j = 0; j < n; ++j) bytes[j] = static_cast<uint8_t>(v >> (8 * j));
  }
}

// bytes[i, i + k) := the low k bytes of v (1 <= k < 8), the top of a number whose bytes below i
// are written already. Past the first limb as one eight-byte store ending at i + k, its low
// bytes those just below i again: fewer pieces, and no partial store.
inline void StoreTop(uint8_t* bytes, size_t i, size_t k, Limb v) {
  assert(k >= 1 && k < kLimbBytes);
  if (i < kLimbBytes) {
    StoreShort(bytes + i, k, v);
    return;
  }
  const Limb below = LoadLimb(bytes + i - kLimbBytes);
  StoreLimb(bytes + i + k - kLimbBytes, (below >> (8 * k)) | (v << (8 * (kLimbBytes - k))));
}

// r[i, n) := a[i, n), the top of a number whose bytes below i are written already: a few
// limbs as limbs (a call to a block copy would cost more), longer runs as a block.
inline void CopyTop(uint8_t* r, const uint8_t* a, size_t i, size_t n) {
  if (n - i > 8 * kLimbBytes) {
    std::memcpy(r + i, a + i, n - i);
    return;
  }
  for (; i + kLimbBytes <= n; i += kLimbBytes) StoreLimb(r + i, LoadLimb(a + i));
  if (i < n) {
    const size_t k = n - i;
    StoreTop(r, i, k,
             i != 0 ? LoadLimb(a + n - kLimbBytes) >> (8 * (kLimbBytes - k)) : LoadShort(a, k));
  }
}

// The sign of x - y for two numbers of n little-endian bytes, eight bytes at a time from the
// top (as limbs they order as their bytes do).
inline int CompareBytes(const uint8_t* x, const uint8_t* y, size_t n) {
  for (; n >= kLimbBytes; n -= kLimbBytes) {
    const Limb u = LoadLimb(x + n - kLimbBytes), v = LoadLimb(y + n - kLimbBytes);
    if (u != v) return u < v ? -1 : 1;
  }
  for (; n-- > 0;) {
    if (x[n] != y[n]) return x[n] < y[n] ? -1 : 1;
  }
  return 0;
}

// The value of 1 to 16 little-endian bytes as a double limb. Above 8 bytes the top limb is the
// last eight bytes, read in one piece and shifted down past the ones below.
inline DLimb LoadShortPair(const uint8_t* bytes, size_t n) {
  assert(n >= 1 && n <= 2 * kLimbBytes);
  if (n <= kLimbBytes) return LoadShort(bytes, n);
  const Limb high = LoadLimb(bytes + n - kLimbBytes) >> (8 * (2 * kLimbBytes - n));
  return (DLimb{high} << kLimbBits) | LoadLimb(bytes);
}

// bytes[0, n) := the low n bytes of v (1 <= n <= 16); above 8 bytes as two eight-byte stores
// that overlap.
inline void StoreShortPair(uint8_t* bytes, size_t n, DLimb v) {
  assert(n >= 1 && n <= 2 * kLimbBytes);
  if (n <= kLimbBytes) {
    StoreShort(bytes, n, static_cast<Limb>(v));
    return;
  }
  StoreLimb(bytes, static_cast<Limb>(v));
  StoreLimb(bytes + n - kLimbBytes, static_cast<Limb>(v >> (8 * (n - kLimbBytes))));
}

// -1, 0 or 1 as a <, =, > b; the spans may have zero limbs at the top.
int Compare(std::span<const Limb> a, std::span<const Limb> b);

// Little-endian bytes to limbs; limbs beyond the bytes are zeroed.
// Needs limbs.size() >= LimbsForBytes(bytes.size()).
void BytesToLimbs(std::span<const uint8_t> bytes, std::span<Limb> limbs);

// The low bytes.size() bytes of the limbs. Needs bytes.size() <= limbs.size() * kLimbBytes.
void LimbsToBytes(std::span<const Limb> limbs, std::span<uint8_t> bytes);

}  // namespace bigarith::kernels
