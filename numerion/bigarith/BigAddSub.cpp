// Addition, subtraction and absolute difference of records.
#include <algorithm>

#include "numerion/BigArith.h"
#include "numerion/bigarith/BigLimbs.h"
#include "numerion/kernels/add.h"
#include "numerion/kernels/sub.h"

using bigarith::Limb;
using bigarith::LoadLimbs;
namespace kernels = bigarith::kernels;

int32_t BigAdd(BigNum& a, BigNum& b, BigNum& r) {
  const BigNum& longer = a.Size >= b.Size ? a : b;
  const BigNum& shorter = a.Size >= b.Size ? b : a;
  const auto n = static_cast<size_t>(longer.Size);
  // One spare limb so the byte that a carry out of the top lands in always exists.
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
