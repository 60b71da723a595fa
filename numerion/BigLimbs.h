// Moving records in and out of limb form, for the procedures that work on the kernels.
#pragma once

#include <vector>

#include "numerion/BigArith.h"
#include "numerion/kernels/limb.h"

namespace bigarith {

using kernels::Limb;

// num's Size bytes as LimbsForBytes(Size) + extra limbs, the top ones zero.
std::vector<Limb> LoadLimbs(const BigNum& num, size_t extra = 0);

// num := the low `size` bytes of limbs (zero beyond them), zero bytes at the top kept. Throws
// std::length_error when size does not fit a record.
void StoreBytes(std::span<const Limb> limbs, size_t size, BigNum& num);

// num := the value of limbs, normalized (zero as one zero byte).
void StoreNormalized(std::span<const Limb> limbs, BigNum& num);

// Bytes of the normalized form of the value of limbs (1 for zero).
size_t NormalizedByteCount(std::span<const Limb> limbs);

}  // namespace bigarith
