#include "numerion/kernels/redc.h"

#include <algorithm>
#include <vector>

#include "numerion/kernels/add.h"
#include "numerion/kernels/mul1.h"
#include "numerion/kernels/redc_products.h"
#include "numerion/kernels/sub.h"
#include "numerion/kernels/tune.h"

#if defined(NUMERION_X86_64)
#include "numerion/kernels/x86_64/routines.h"
#endif

namespace bigarith::kernels {

namespace redc_detail {

void RedcPortable(Limb* r, Limb* t, const Limb* n, size_t k, Limb ninv) {
  for (size_t i = 0; i < k; ++i) {
    const Limb q = t[i] * ninv;
    t[i] = mul1_detail::AddMul1Portable(t + i, n, k, q);
  }
  unsigned char carry = 0;
  for (size_t i = 0; i < k; ++i) r[i] = AddCarry(t[k + i], t[i], carry);
  // The sum is below 2n: one subtraction at most.
  const std::span<Limb> rs(r, k);
  const std::span<const Limb> ns(n, k);
  if (carry != 0 || Compare(rs, ns) >= 0) SubN(rs, rs, ns);
}

#if defined(NUMERION_X86_64)

// The rows take at least one chunk of eight.
static_assert(kRedcRowsThreshold >= 8);

void RedcMulx(Limb* r, Limb* t, const Limb* n, size_t k, Limb ninv, const Limb* minv8) {
  if (k < 2) return RedcPortable(r, t, n, k, ninv);
  if (k < kRedcRowsThreshold) return bigarith_redc_mulx(t, n, k, ninv, r);
  assert(minv8 != nullptr);
  // The passes short of a multiple of eight one at a time, each carry taken up at once, then the
  // rest eight at a time: a chunk of eight goes over t once where a pass reads and writes it all.
  const size_t single = k % 8;
  Limb top = 0;
  for (size_t i = 0; i < single; ++i) {
    const Limb carry = mul1_detail::AddMul1Mulx(t + i, n, k, t[i] * ninv);
    top += Add1(std::span<Limb>(t + i + k, k - i), carry);
  }
  top += bigarith_redc_rows8_mulx(t + single, n, k, minv8, k - single);
  std::copy_n(t + k, k, r);
  const std::span<Limb> rs(r, k);
  const std::span<const Limb> ns(n, k);
  if (top != 0 || Compare(rs, ns) >= 0) SubN(rs, rs, ns);
}

#else

void RedcMulx(Limb* r, Limb* t, const Limb* n, size_t k, Limb ninv, const Limb*) {
  RedcPortable(r, t, n, k, ninv);
}

#endif

}  // namespace redc_detail

void RedcInverse8(Limb* minv8, const Limb* n, size_t k) {
  assert(k >= 8);
  static_cast<void>(k);
  const std::vector<Limb> inv = NegInverseLow(std::span<const Limb>(n, 8));
  std::copy(inv.begin(), inv.end(), minv8);
}

void Redc(Limb* r, Limb* t, const Limb* n, size_t k, Limb ninv, const Limb* minv8) {
  assert(k >= 1);
  if (mul1_detail::HaveMulx()) return redc_detail::RedcMulx(r, t, n, k, ninv, minv8);
  redc_detail::RedcPortable(r, t, n, k, ninv);
}

}  // namespace bigarith::kernels
