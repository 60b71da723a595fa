#include "numerion/kernels/pow.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "numerion/kernels/mul.h"
#include "numerion/kernels/stop.h"

namespace bigarith::kernels {

size_t Pow(std::span<Limb> r, std::span<Limb> work, std::span<const Limb> a, uint64_t e) {
  assert(e >= 1 && !a.empty() && a.back() != 0);
  const std::span<Limb> out = r;
  std::copy(a.begin(), a.end(), r.begin());
  size_t n = a.size();
  for (int bit = std::bit_width(e) - 1; bit-- > 0;) {
    CheckStop();
    Sqr(work.first(2 * n), r.first(n));
    n = NormLength(work.first(2 * n));
    std::swap(r, work);
    if ((e >> bit) & 1) {
      Mul(work.first(n + a.size()), r.first(n), a);
      n = NormLength(work.first(n + a.size()));
      std::swap(r, work);
    }
  }
  if (r.data() != out.data()) std::copy_n(r.begin(), n, out.begin());
  return n;
}

}  // namespace bigarith::kernels
