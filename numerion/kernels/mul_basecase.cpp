#include "numerion/kernels/mul_basecase.h"

#include "numerion/kernels/mul1.h"

namespace bigarith::kernels {

void MulBasecase(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  const size_t na = a.size();
  const size_t nb = b.size();
  assert(na >= nb && nb >= 1 && r.size() == na + nb);
  r[na] = Mul1(r.first(na), a, b[0]);
  for (size_t i = 1; i < nb; ++i) r[i + na] = AddMul1(r.subspan(i, na), a, b[i]);
}

}  // namespace bigarith::kernels
