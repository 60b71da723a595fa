// The routines written in assembly on mulx, adcx and adox, with the C calling convention. Each
// needs HaveMulx(); the kernels pick them or their portable twins.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// r[0, na + nb) := a b for r[0, na) zero on entry, row by row (rows_mulx.cpp).
void bigarith_mul_rows_mulx(uint64_t* r, const uint64_t* a, size_t na, const uint64_t* b,
                            size_t nb);

// r[0, 2n) := a a for r[0, n) and r[2n - 1] zero on entry, n >= 2 (rows_mulx.cpp).
void bigarith_sqr_triangle_mulx(uint64_t* r, const uint64_t* a, size_t n);

// The Montgomery reduction r := t / 2^(64k) mod n of k >= 2 limbs, t overwritten
// (redc_mulx.cpp).
void bigarith_redc_mulx(uint64_t* t, const uint64_t* n, size_t k, uint64_t ninv, uint64_t* r);

// t := t + Q n, with Q the m limbs that clear t's low m limbs, eight passes at a time; t has
// k + m limbs, n has k, m is a multiple of 8, minv8 = -1 / n mod 2^512 (eight limbs); returns the
// carry out of t (redc_rows.cpp, written by gen_redc_rows.py).
uint64_t bigarith_redc_rows8_mulx(uint64_t* t, const uint64_t* n, size_t k, const uint64_t* minv8,
                                  size_t m);

}  // extern "C"

namespace bigarith::x86_64 {

// r := a b / 2^(64k) mod n for a, b < n, n odd of k limbs, ninv = -1 / n mod 2^64; r may be a or
// b.
using MontMulRoutine = void (*)(uint64_t* r, const uint64_t* a, const uint64_t* b,
                                const uint64_t* n, uint64_t ninv);

// The routine for k limbs, each length its own with the running sum in registers, or null
// outside 2 .. 16 (montmul_fixed.cpp, written by gen_montmul_fixed.py).
MontMulRoutine MontMulFixedRoutine(size_t k);

}  // namespace bigarith::x86_64
