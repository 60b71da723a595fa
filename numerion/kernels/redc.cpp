#include "numerion/kernels/redc.h"

#include <algorithm>

#include "numerion/kernels/mul1.h"
#include "numerion/kernels/sub.h"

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

void RedcMulx(Limb* r, Limb* t, const Limb* n, size_t k, Limb ninv) {
  if (k < 2) return RedcPortable(r, t, n, k, ninv);
  if (k % 8 == 0) {
    // Eight passes over t at a time: an eighth of the loads and stores of t.
    const Limb top = bigarith_redc_rows8_mulx(t, n, k, ninv);
    std::copy_n(t + k, k, r);
    const std::span<Limb> rs(r, k);
    const std::span<const Limb> ns(n, k);
    if (top != 0 || Compare(rs, ns) >= 0) SubN(rs, rs, ns);
    return;
  }
  bigarith_redc_mulx(t, n, k, ninv, r);
}

#else

void RedcMulx(Limb* r, Limb* t, const Limb* n, size_t k, Limb ninv) {
  RedcPortable(r, t, n, k, ninv);
}

#endif

}  // namespace redc_detail

void Redc(Limb* r, Limb* t, const Limb* n, size_t k, Limb ninv) {
  assert(k >= 1);
  if (mul1_detail::HaveMulx()) return redc_detail::RedcMulx(r, t, n, k, ninv);
  redc_detail::RedcPortable(r, t, n, k, ninv);
}

}  // namespace bigarith::kernels
