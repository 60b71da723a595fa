#include "numerion/kernels/add.h"

#include <algorithm>
#include <cstring>

#if defined(NUMERION_X86_64)
#include "numerion/kernels/x86_64/carry_rounds.h"
#endif

namespace bigarith::kernels {

namespace {

#if defined(NUMERION_X86_64)
using x86_64::AddRounds;
#else
// Limbs at any address, read before the store that may overwrite them (r may be a or b).
Limb AddRounds(void* r, const void* a, const void* b, size_t rounds) {
  auto* out = static_cast<uint8_t*>(r);
  const auto *x = static_cast<const uint8_t*>(a), *y = static_cast<const uint8_t*>(b);
  unsigned char carry = 0;
  for (size_t i = 0; i < 4 * rounds * kLimbBytes; i += kLimbBytes) {
    StoreLimb(out + i, AddCarry(LoadLimb(x + i), LoadLimb(y + i), carry));
  }
  return carry;
}
#endif

}  // namespace

Limb AddN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  assert(a.size() >= b.size() && r.size() == a.size());
  const size_t rounds = b.size() / 4;
  Limb carry = rounds == 0 ? 0 : AddRounds(r.data(), a.data(), b.data(), rounds);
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

Limb Add1(std::span<Limb> a, Limb v) {
  for (size_t i = 0; i < a.size() && v != 0; ++i) {
    a[i] += v;
    v = a[i] < v;
  }
  return v;
}

Limb AddBytes(uint8_t* r, const uint8_t* a, size_t na, const uint8_t* b, size_t nb) {
  assert(nb <= na);
  constexpr size_t kB = kLimbBytes;
  const size_t rounds = nb / (4 * kB);
  unsigned char c = rounds == 0 ? 0 : static_cast<unsigned char>(AddRounds(r, a, b, rounds));
  size_t i = rounds * 4 * kB;
  for (; i + kB <= nb; i += kB) StoreLimb(r + i, AddCarry(LoadLimb(a + i), LoadLimb(b + i), c));
  if (i < nb) {
    // b's last bytes, beside as many of a's as there are, up to a limb.
    const size_t k = std::min(na - i, kB);
    const Limb x = LoadShort(a + i, k), y = LoadShort(b + i, nb - i);
    if (k == kB) {
      StoreLimb(r + i, AddCarry(x, y, c));
    } else {
      // These are a's top bytes: the carry out is the bit above them.
      const Limb s = x + y + c;
      StoreShort(r + i, k, s);
      c = static_cast<unsigned char>(s >> (8 * k));
    }
    i += k;
  }
  // Above b the carry dies at the first limb that is not all ones.
  for (; c != 0 && i + kB <= na; i += kB) {
    const Limb s = LoadLimb(a + i) + 1;
    StoreLimb(r + i, s);
    c = s == 0;
  }
  if (c != 0 && i < na) {
    const size_t k = na - i;
    const Limb s = LoadShort(a + i, k) + 1;
    StoreShort(r + i, k, s);
    c = static_cast<unsigned char>(s >> (8 * k));
    i = na;
  }
  if (r != a && i < na) std::memcpy(r + i, a + i, na - i);
  return c;
}

}  // namespace bigarith::kernels
