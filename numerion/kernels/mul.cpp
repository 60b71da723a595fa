#include "numerion/kernels/mul.h"

#include <utility>

#include "numerion/kernels/mul_fast.h"

namespace bigarith::kernels {

void Mul(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  if (a.data() == b.data() && a.size() == b.size()) {
    SqrFast(r, a);
    return;
  }
  if (a.size() < b.size()) std::swap(a, b);
  MulFast(r, a, b);
}

void Sqr(std::span<Limb> r, std::span<const Limb> a) { SqrFast(r, a); }

}  // namespace bigarith::kernels
