// Addition, subtraction and absolute difference of records.
#include <algorithm>

#include "numerion/BigArith.h"
#include "numerion/bigarith/BigLimbs.h"
#include "numerion/kernels/add.h"
#include "numerion/kernels/sub.h"

using bigarith::Limb;
using bigarith::LoadLimbs;
namespace kernels = bigarith::kernels;

namespace {

// Operands of up to this many limbs are added and subtracted in stack limbs: there the
// allocations would cost more than the arithmetic.
constexpr size_t kStackLimbs = 64;

}  // namespace

int32_t BigAdd(BigNum& a, BigNum& b, BigNum& r) {
  const BigNum& longer = a.Size >= b.Size ? a : b;
  const BigNum& shorter = a.Size >= b.Size ? b : a;
  const auto n = static_cast<size_t>(longer.Size);
  const size_t nl = kernels::LimbsForBytes(n);
  if (nl <= kStackLimbs) {
    // One spare limb so the byte that a carry out of the top lands in always exists.
    Limb sum[kStackLimbs + 1];
    bigarith::LoadBytes(longer.Digits.data(), n, sum);
    sum[nl] = 0;
    // The addend's limbs are added as they are read from its bytes, inline: for these few
    // limbs a staging copy and a call would cost more than the additions.
    constexpr size_t kB = kernels::kLimbBytes;
    const auto ns = static_cast<size_t>(shorter.Size);
    const uint8_t* src = shorter.Digits.data();
    const size_t full = ns / kB, rest = ns % kB;
    unsigned char c = 0;
    size_t i = 0;
    for (; i < full; ++i)
      sum[i] = kernels::AddCarry(sum[i], bigarith::LoadShort(src + i * kB, kB), c);
    if (rest != 0) {
      sum[i] = kernels::AddCarry(sum[i], bigarith::LoadShort(src + i * kB, rest), c);
      ++i;
    }
    // The spare limb is zero, so the carry dies there at the latest.
    for (; c != 0; ++i) sum[i] = kernels::AddCarry(sum[i], 0, c);
    const std::span<Limb> s(sum, nl + 1);
    const bool carry =
        ((sum[n / kernels::kLimbBytes] >> (8 * (n % kernels::kLimbBytes))) & 0xFF) != 0;
    const size_t bytes = n + (carry ? 1 : 0);
    if (bytes <= 16 * kernels::kLimbBytes && bytes <= r.Digits.capacity()) {
      bigarith::WriteLowBytes(sum, bytes, r);
    } else {
      bigarith::StoreBytes(s, bytes, r);
    }
    return kStatusSuccess;
  }
  std::vector<Limb> sum = LoadLimbs(longer, 1);
  const std::vector<Limb> addend = LoadLimbs(shorter);
  kernels::AddN(sum, sum, addend);
  // The sum is n bytes, or n + 1 when a carry leaves byte n - 1 (zero top bytes are kept).
  const bool carry =
      ((sum[n / kernels::kLimbBytes] >> (8 * (n % kernels::kLimbBytes))) & 0xFF) != 0;
  bigarith::StoreBytes(sum, n + (carry ? 1 : 0), r);
  return kStatusSuccess;
}

int32_t BigSub(BigNum& a, BigNum& b, BigNum& r) {
  // Normalizes both when their sizes differ, so from here on a.Size >= b.Size.
  if (BigLess(a, b)) return kStatusLargerSubtrahend;
  const auto na = static_cast<size_t>(a.Size), nb = static_cast<size_t>(b.Size);
  const size_t la = kernels::LimbsForBytes(na);
  if (la <= kStackLimbs) {
    Limb difference[kStackLimbs], subtrahend[kStackLimbs];
    bigarith::LoadBytes(a.Digits.data(), na, difference);
    bigarith::LoadBytes(b.Digits.data(), nb, subtrahend);
    const std::span<Limb> d(difference, la);
    [[maybe_unused]] const Limb borrow =
        kernels::SubN(d, d, std::span(subtrahend, kernels::LimbsForBytes(nb)));
    assert(borrow == 0);
    // Written last, so r may be a or b.
    bigarith::StoreValue(difference, kernels::NormLength(d), r);
    return kStatusSuccess;
  }
  std::vector<Limb> difference = LoadLimbs(a);
  const std::vector<Limb> subtrahend = LoadLimbs(b);
  [[maybe_unused]] const Limb borrow = kernels::SubN(difference, difference, subtrahend);
  assert(borrow == 0);
  // Written last, so r may be a or b.
  bigarith::StoreNormalized(difference, r);
  return kStatusSuccess;
}

BigNum BigAbsDiff(BigNum& a, BigNum& b) {
  BigNum result;
  if (BigEqual(a, b)) {
    BigAlloc(result, 1);
  } else if (BigGreater(a, b)) {
    BigSub(a, b, result);
  } else {
    BigSub(b, a, result);
  }
  return result;
}
