#include "numerion/kernels/mul.h"

#include "numerion/kernels/mul_basecase.h"
#include "numerion/kernels/sqr_basecase.h"

namespace bigarith::kernels {

void Mul(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  if (a.data() == b.data() && a.size() == b.size()) {
    Sqr(r, a);
  } else if (a.size() >= b.size()) {
    MulBasecase(r, a, b);
  } else {
    MulBasecase(r, b, a);
  }
}

void Sqr(std::span<Limb> r, std::span<const Limb> a) {
  SqrBasecase(r, a);
}

}  // namespace bigarith::kernels
