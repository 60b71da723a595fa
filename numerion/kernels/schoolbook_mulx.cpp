#include "numerion/kernels/schoolbook_mulx.h"

#include <algorithm>

#include "numerion/kernels/mul.h"
#include "numerion/kernels/mul1.h"

#if defined(NUMERION_X86_64)
#include "numerion/kernels/x86_64/routines.h"
#endif

namespace bigarith::kernels {

void MulRowsMulx(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  assert(!a.empty() && !b.empty() && r.size() == a.size() + b.size());
#if defined(NUMERION_X86_64)
  if (mul1_detail::HaveMulx()) {
    std::fill_n(r.begin(), a.size(), Limb{0});
    bigarith_mul_rows_mulx(r.data(), a.data(), a.size(), b.data(), b.size());
    return;
  }
#endif
  Mul(r, a, b);
}

void SqrRowsMulx(std::span<Limb> r, std::span<const Limb> a) {
  [[maybe_unused]] const size_t n = a.size();  // read only by the checks and the assembler path
  assert(n >= 1 && r.size() == 2 * n);
#if defined(NUMERION_X86_64)
  if (n >= 2 && mul1_detail::HaveMulx()) {
    std::fill_n(r.begin(), n, Limb{0});
    r[2 * n - 1] = 0;
    bigarith_sqr_triangle_mulx(r.data(), a.data(), n);
    return;
  }
#endif
  Sqr(r, a);
}

}  // namespace bigarith::kernels
