#include "numerion/kernels/shift.h"

namespace bigarith::kernels {

Limb LShift(std::span<Limb> r, std::span<const Limb> a, int s) {
  assert(r.size() == a.size() && s >= 0 && s < kLimbBits);
  if (s == 0) {
    for (size_t i = 0; i < a.size(); ++i) r[i] = a[i];
    return 0;
  }
  Limb out = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const Limb v = a[i];
    r[i] = (v << s) | out;
    out = v >> (kLimbBits - s);
  }
  return out;
}

Limb RShift(std::span<Limb> r, std::span<const Limb> a, int s) {
  assert(r.size() == a.size() && s >= 0 && s < kLimbBits);
  if (s == 0) {
    for (size_t i = 0; i < a.size(); ++i) r[i] = a[i];
    return 0;
  }
  Limb out = 0;
  for (size_t i = a.size(); i-- > 0;) {
    const Limb v = a[i];
    r[i] = (v >> s) | out;
    out = v << (kLimbBits - s);
  }
  return out;
}

}  // namespace bigarith::kernels
