#include "numerion/kernels/bitwise.h"

namespace bigarith::kernels {

void NotN(std::span<Limb> r, std::span<const Limb> a) {
  assert(r.size() == a.size());
  for (size_t i = 0; i < a.size(); ++i) r[i] = ~a[i];
}

void AndN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  assert(r.size() == a.size() && a.size() == b.size());
  for (size_t i = 0; i < a.size(); ++i) r[i] = a[i] & b[i];
}

void OrN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  assert(r.size() == a.size() && a.size() == b.size());
  for (size_t i = 0; i < a.size(); ++i) r[i] = a[i] | b[i];
}

void XorN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  assert(r.size() == a.size() && a.size() == b.size());
  for (size_t i = 0; i < a.size(); ++i) r[i] = a[i] ^ b[i];
}

}  // namespace bigarith::kernels
