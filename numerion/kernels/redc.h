// The k multiply-add passes of a Montgomery reduction, as one kernel: each pass clears the low
// limb of t it starts on and parks its carry there, and the parked carries join the high half
// once at the end.
#pragma once

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

// r := t / 2^(64k) mod n for t < n 2^(64k), with t overwritten: for i = 0 .. k-1, q := t[i] ninv;
// t[i, i+k) += q n; t[i] := the carry out of that sum (the sum's own limb i is zero); then
// r := t[k, 2k) + t[0, k), less n if that is not below n. t has 2k limbs; n and r have k >= 1;
// ninv = -1 / n mod 2^64. r may not overlap t. With mulx, from kRedcRowsThreshold limbs the
// passes go mostly eight at a time (x86_64/redc_rows.cpp), leaving t's low half zero instead;
// those take minv8 = -1 / n mod 2^512 (RedcInverse8), which may be null below that length.
void Redc(Limb* r, Limb* t, const Limb* n, size_t k, Limb ninv, const Limb* minv8);

// minv8 := -1 / n mod 2^512 for odd n of k >= 8 limbs (eight limbs).
void RedcInverse8(Limb* minv8, const Limb* n, size_t k);

namespace redc_detail {

// The two ways of computing Redc, reachable so tests can hold one against the other. The
// Mulx one needs mul1_detail::HaveMulx().
void RedcPortable(Limb* r, Limb* t, const Limb* n, size_t k, Limb ninv);
void RedcMulx(Limb* r, Limb* t, const Limb* n, size_t k, Limb ninv, const Limb* minv8);

}  // namespace redc_detail

}  // namespace bigarith::kernels
