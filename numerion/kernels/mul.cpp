#include "numerion/kernels/mul.h"

#include <algorithm>
#include <vector>

#include "numerion/kernels/add.h"
#include "numerion/kernels/mul_basecase.h"
#include "numerion/kernels/mul_karatsuba.h"
#include "numerion/kernels/sqr_basecase.h"

namespace bigarith::kernels {

namespace {

// a longer than b, b long enough for Karatsuba: a is cut into pieces of b's length, whose
// products are added in at their offsets.
void MulUnbalanced(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  const size_t na = a.size();
  const size_t nb = b.size();
  std::vector<Limb> scratch(KaratsubaScratch(nb));
  std::vector<Limb> piece(2 * nb);
  MulKaratsuba(r.first(2 * nb), a.first(nb), b, scratch);
  std::fill(r.begin() + static_cast<std::ptrdiff_t>(2 * nb), r.end(), Limb{0});
  for (size_t offset = nb; offset < na; offset += nb) {
    const size_t c = std::min(nb, na - offset);
    const std::span<Limb> product = std::span(piece).first(c + nb);
    if (c == nb) {
      MulKaratsuba(product, a.subspan(offset, nb), b, scratch);
    } else {
      Mul(product, b, a.subspan(offset, c));
    }
    // The sum is a prefix of the full product, so nothing carries out of the window.
    [[maybe_unused]] const Limb carry =
        AddN(r.subspan(offset, c + nb), r.subspan(offset, c + nb), product);
    assert(carry == 0);
  }
}

}  // namespace

void Mul(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  if (a.data() == b.data() && a.size() == b.size()) {
    Sqr(r, a);
    return;
  }
  if (a.size() < b.size()) std::swap(a, b);
  if (b.size() < kKaratsubaMulThreshold) {
    MulBasecase(r, a, b);
  } else if (a.size() == b.size()) {
    std::vector<Limb> scratch(KaratsubaScratch(a.size()));
    MulKaratsuba(r, a, b, scratch);
  } else {
    MulUnbalanced(r, a, b);
  }
}

void Sqr(std::span<Limb> r, std::span<const Limb> a) {
  if (a.size() < kKaratsubaSqrThreshold) {
    SqrBasecase(r, a);
  } else {
    std::vector<Limb> scratch(KaratsubaScratch(a.size()));
    SqrKaratsuba(r, a, scratch);
  }
}

}  // namespace bigarith::kernels
