// Long division of limb spans.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// q := a div b and r := a mod b.
// Needs b's top limb non-zero, a.size() >= b.size(), q.size() == a.size() - b.size() + 1 and
// r.size() == b.size(); q and r must not overlap a or b. Allocates its own work space.
// Short divisors or quotients go to the schoolbook; longer ones to the recursive division,
// whose time follows that of the products.
void DivMod(std::span<Limb> q, std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b);

// The same on operands it may overwrite, for callers that hold them in their own buffers (the
// record procedures): a needs one spare limb above its end (a.data()[a.size()] is written), and
// a and b come back changed. Short divisors take the inline steps, longer ones the algorithms of
// DivMod; allocates only for those.
void DivModInPlace(std::span<Limb> q, std::span<Limb> r, std::span<Limb> a, std::span<Limb> b);

// The same contract in O(a.size() * b.size()) (Knuth, TAOCP vol. 2, 4.3.1, algorithm D).
void DivModSchoolbook(std::span<Limb> q, std::span<Limb> r, std::span<const Limb> a,
                      std::span<const Limb> b);

}  // namespace bigarith::kernels
