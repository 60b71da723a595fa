// Moving records in and out of limb form, for the procedures that work on the kernels.
#pragma once

#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "numerion/BigArith.h"
#include "numerion/kernels/limb.h"
#include "numerion/kernels/stop.h"

namespace bigarith {

using kernels::Limb;

// num's Size bytes as LimbsForBytes(Size) + extra limbs, the top ones zero.
std::vector<Limb> LoadLimbs(const BigNum& num, size_t extra = 0);

// num := the low `size` bytes of limbs (zero beyond them), zero bytes at the top kept. Throws
// std::length_error when size does not fit a record.
void StoreBytes(std::span<const Limb> limbs, size_t size, BigNum& num);

// num := the value of limbs, normalized (zero as one zero byte).
void StoreNormalized(std::span<const Limb> limbs, BigNum& num);

// Bytes of the normalized form of the value of limbs (1 for zero).
size_t NormalizedByteCount(std::span<const Limb> limbs);

// num := value, in one byte.
inline void SetSmall(BigNum& num, uint8_t value) {
  BigAlloc(num, 1);
  num.Digits[0] = value;
}

// num's bytes below the zero bytes at its top (0 for zero).
inline size_t UsedBytes(const BigNum& num) {
  size_t n = static_cast<size_t>(num.Size);
  const uint8_t* d = num.Digits.data();
  while (n > 0 && d[n - 1] == 0) --n;
  return n;
}

using kernels::LoadShort;

// n limbs' bytes from source to destination (no overlap): up to 16 as a copy of a fixed length,
// which the compiler turns into a few wide moves, where a loop would go limb by limb and a call
// to a block copy would cost more than the copy.
[[gnu::always_inline]] inline void CopyLimbBytes(void* destination, const void* source, size_t n) {
  constexpr size_t kB = kernels::kLimbBytes;
  switch (n) {
#define NUMERION_COPY_CASE(k)                 \
  case k:                                     \
    std::memcpy(destination, source, (k)*kB); \
    return;
    NUMERION_COPY_CASE(1)
    NUMERION_COPY_CASE(2)
    NUMERION_COPY_CASE(3)
    NUMERION_COPY_CASE(4)
    NUMERION_COPY_CASE(5)
    NUMERION_COPY_CASE(6)
    NUMERION_COPY_CASE(7)
    NUMERION_COPY_CASE(8)
    NUMERION_COPY_CASE(9)
    NUMERION_COPY_CASE(10)
    NUMERION_COPY_CASE(11)
    NUMERION_COPY_CASE(12)
    NUMERION_COPY_CASE(13)
    NUMERION_COPY_CASE(14)
    NUMERION_COPY_CASE(15)
    NUMERION_COPY_CASE(16)
#undef NUMERION_COPY_CASE
    case 0:
      return;
    default:
      std::memcpy(destination, source, n * kB);
  }
}

// limbs[0 .. LimbsForBytes(n)) := the n bytes, the top limb padded with zero bytes. Reads no
// byte beyond the n, writes no limb beyond those.
[[gnu::always_inline]] inline void LoadBytes(const uint8_t* bytes, size_t n, Limb* limbs) {
  constexpr size_t kB = kernels::kLimbBytes;
  const size_t full = n / kB, rest = n % kB;
  if constexpr (std::endian::native == std::endian::little) {
    CopyLimbBytes(limbs, bytes, full);
    if (rest == 0) return;
    if (full != 0) {
      // The last eight bytes, read in one piece, shifted down past the ones already loaded.
      Limb t;
      std::memcpy(&t, bytes + n - kB, kB);
      limbs[full] = t >> (8 * (kB - rest));
      return;
    }
    limbs[0] = LoadShort(bytes, n);
    return;
  } else {
    for (size_t i = 0; i < full; ++i) {
      Limb t = 0;
      for (size_t j = kB; j-- > 0;) t = (t << 8) | bytes[i * kB + j];
      limbs[i] = t;
    }
    if (rest == 0) return;
  }
  Limb t = 0;
  for (size_t j = rest; j-- > 0;) t = (t << 8) | bytes[full * kB + j];
  limbs[full] = t;
}

// num := the low `bytes` bytes of limbs, which hold at least that many, zero bytes at the top
// kept, in the array the record has (bytes <= its capacity): shrinking fills nothing, growing
// fills only the bytes added, and a record that already has the size (a result record reused)
// neither. kSettled: the limbs were not stored just now, so they may be read in wide moves.
template <bool kSettled = false>
[[gnu::always_inline]] inline void WriteLowBytes(const Limb* limbs, size_t bytes, BigNum& num) {
  constexpr size_t kB = kernels::kLimbBytes;
  assert(bytes <= num.Digits.capacity());
  const size_t had = num.Digits.size();
  if (bytes < had) {
    num.Digits.erase(num.Digits.begin() + static_cast<std::ptrdiff_t>(bytes), num.Digits.end());
  } else if (bytes > had) {
    num.Digits.resize(bytes);
  }
  uint8_t* out = num.Digits.data();
  if constexpr (std::endian::native == std::endian::little) {
    // The bytes go limb by limb where the limbs were just stored (wider loads would wait for
    // those stores), as wider moves where they have settled; the part of the top limb as one
    // more eight-byte store overlapping the one below, built from whole limbs.
    const size_t full = bytes / kB, rest = bytes % kB;
    if constexpr (kSettled) {
      CopyLimbBytes(out, limbs, full);
    } else {
      size_t i = 0;
      for (; i + 2 <= full; i += 2) {
        std::memcpy(out + i * kB, limbs + i, kB);
        std::memcpy(out + (i + 1) * kB, limbs + i + 1, kB);
      }
      if (i < full) std::memcpy(out + i * kB, limbs + i, kB);
    }
    if (rest != 0) {
      const Limb top = limbs[full];
      if (full != 0) {
        const Limb last = (limbs[full - 1] >> (8 * rest)) | (top << (8 * (kB - rest)));
        std::memcpy(out + bytes - kB, &last, kB);
      } else {
        kernels::StoreShort(out, bytes, top);
      }
    }
  } else {
    for (size_t i = 0; i < bytes; ++i)
      out[i] = static_cast<uint8_t>(limbs[i / kB] >> (8 * (i % kB)));
  }
  num.Size = static_cast<int32_t>(bytes);
}

// num := the value of limbs[0, n), whose top limb is non-zero (n = 0 for zero), normalized:
// its digits become exactly the bytes needed, copied once, nothing zero-filled first. kSettled
// as for WriteLowBytes.
template <bool kSettled = false>
[[gnu::always_inline]] inline void StoreValue(const Limb* limbs, size_t n, BigNum& num) {
  constexpr size_t kB = kernels::kLimbBytes;
  if (n == 0) {
    num.Digits.assign(1, 0);
    num.Size = 1;
    return;
  }
  const size_t bytes = (n - 1) * kB + static_cast<size_t>(std::bit_width(limbs[n - 1]) + 7) / 8;
  if (n <= 16 && bytes <= num.Digits.capacity()) {
    WriteLowBytes<kSettled>(limbs, bytes, num);
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    if (bytes <= size_t{0x7fffffff}) {
      const auto* p = reinterpret_cast<const uint8_t*>(limbs);
      num.Digits.assign(p, p + bytes);
      num.Size = static_cast<int32_t>(bytes);
      return;
    }
  }
  StoreBytes(std::span(limbs, n), bytes, num);
}

// Runs the body of a record procedure, turning memory that cannot be had and a stop request into
// their statuses.
template <class Body>
int32_t StatusOf(Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return kStatusNoMemory;
  } catch (const std::length_error&) {
    return kStatusNoMemory;
  } catch (const kernels::Stopped&) {
    return kStatusStopped;
  }
}

}  // namespace bigarith
