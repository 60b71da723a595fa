#include "numerion/kernels/montmul_fixed.h"

#include "numerion/kernels/mul1.h"

#if defined(NUMERION_X86_64)
#include "numerion/kernels/x86_64/routines.h"
#endif

namespace bigarith::kernels {

MontMulFn MontMulFixed(size_t k) {
#if defined(NUMERION_X86_64)
  if (mul1_detail::HaveMulx()) return x86_64::MontMulFixedRoutine(k);
#endif
  static_cast<void>(k);
  return nullptr;
}

}  // namespace bigarith::kernels
