#include "numerion/kernels/sub.h"

#include <algorithm>
#include <cstring>

#if defined(NUMERION_X86_64)
#include "numerion/kernels/x86_64/carry_rounds.h"
#endif

namespace bigarith::kernels {

namespace {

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

#if defined(NUMERION_X86_64)
using x86_64::SubRounds;
#else
// Limbs at any address, both read before the store: r may be a or b.
Limb SubRounds(void* r, const void* a, const void* b, size_t rounds) {
  auto* out = static_cast<uint8_t*>(r);
  const auto *x = static_cast<const uint8_t*>(a), *y = static_cast<const uint8_t*>(b);
  unsigned char borrow = 0;
  for (size_t i = 0; i < 4 * rounds * kLimbBytes; i += kLimbBytes) {
    StoreLimb(out + i, SubBorrow(LoadLimb(x + i), LoadLimb(y + i), borrow));
  }
  return borrow;
}
#endif

}  // namespace

Limb SubN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  assert(a.size() >= b.size() && r.size() == a.size());
  const size_t rounds = b.size() / 4;
  Limb borrow = rounds == 0 ? 0 : SubRounds(r.data(), a.data(), b.data(), rounds);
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

Limb Sub1(std::span<Limb> a, Limb v) {
  for (size_t i = 0; i < a.size() && v != 0; ++i) {
    const Limb before = a[i];
    a[i] -= v;
    v = before < v;
  }
  return v;
}

Limb SubBytes(uint8_t* r, const uint8_t* a, size_t na, const uint8_t* b, size_t nb) {
  assert(nb <= na);
  constexpr size_t kB = kLimbBytes;
  const size_t rounds = nb / (4 * kB);
  unsigned char c = rounds == 0 ? 0 : static_cast<unsigned char>(SubRounds(r, a, b, rounds));
  size_t i = rounds * 4 * kB;
  for (; i + kB <= nb; i += kB) StoreLimb(r + i, SubBorrow(LoadLimb(a + i), LoadLimb(b + i), c));
  if (i < nb) {
    const size_t k = std::min(na - i, kB);
    const Limb x = LoadShort(a + i, k), y = LoadShort(b + i, nb - i);
    if (k == kB) {
      StoreLimb(r + i, SubBorrow(x, y, c));
    } else {
      // These are a's top bytes, under 2^56: a borrow out wraps the difference to the top bit.
      const Limb d = x - y - c;
      StoreShort(r + i, k, d);
      c = static_cast<unsigned char>(d >> (kLimbBits - 1));
    }
    i += k;
  }
  // Above b the borrow dies at the first limb that is not zero.
  for (; c != 0 && i + kB <= na; i += kB) {
    const Limb x = LoadLimb(a + i);
    StoreLimb(r + i, x - 1);
    c = x == 0;
  }
  if (c != 0 && i < na) {
    const size_t k = na - i;
    const Limb d = LoadShort(a + i, k) - 1;
    StoreShort(r + i, k, d);
    c = static_cast<unsigned char>(d >> (kLimbBits - 1));
    i = na;
  }
  if (r != a && i < na) std::memcpy(r + i, a + i, na - i);
  return c;
}

}  // namespace bigarith::kernels
