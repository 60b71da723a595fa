// Addition of limb spans.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// r := a + b with a.size() >= b.size() and r.size() == a.size(); returns the carry out (0 or 1).
// r may be a or b itself.
Limb AddN(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b);

// a += v in place; returns the carry out (0 or 1).
Limb Add1(std::span<Limb> a, Limb v);

// r := a + b on little-endian digit bytes at any address, a of na bytes and b of nb <= na:
// r gets na bytes, and the carry out of the top one comes back (0 or 1). No byte beyond those is
// read or written. r may be a, or b when b has room for na bytes.
Limb AddBytes(uint8_t* r, const uint8_t* a, size_t na, const uint8_t* b, size_t nb);

}  // namespace bigarith::kernels
