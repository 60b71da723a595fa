// Products of a limb span by one limb.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// r := a * m + carry over a.size() limbs; returns the limb that carries out of the top.
// r.size() == a.size(); r may be a itself.
Limb Mul1(std::span<Limb> r, std::span<const Limb> a, Limb m, Limb carry = 0);

// r += a * m over a.size() limbs; returns the carry limb. r.size() == a.size().
Limb AddMul1(std::span<Limb> r, std::span<const Limb> a, Limb m);

// r -= a * m over a.size() limbs; returns the borrow limb. r.size() == a.size().
Limb SubMul1(std::span<Limb> r, std::span<const Limb> a, Limb m);

namespace mul1_detail {

// The two ways the rows above are computed, reachable so tests can hold one against the other.
// The portable ones run everywhere; the Mulx ones need HaveMulx() (x86-64 with BMI2 and ADX).
bool HaveMulx();
Limb Mul1Portable(Limb* r, const Limb* a, size_t n, Limb m, Limb carry);
Limb AddMul1Portable(Limb* r, const Limb* a, size_t n, Limb m);
Limb SubMul1Portable(Limb* r, const Limb* a, size_t n, Limb m);
Limb Mul1Mulx(Limb* r, const Limb* a, size_t n, Limb m, Limb carry);
Limb AddMul1Mulx(Limb* r, const Limb* a, size_t n, Limb m);
Limb SubMul1Mulx(Limb* r, const Limb* a, size_t n, Limb m);

}  // namespace mul1_detail

}  // namespace bigarith::kernels
