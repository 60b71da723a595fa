// The products below the Karatsuba thresholds, which need no work space: straight-line code for
// operands of up to two limbs (here, inline: their call would cost as much as the product),
// unrolled columns for balanced ones of 3 to 8 limbs, inline rows for a few limbs, and the
// schoolbook beyond (mul_basecase.cpp).
#pragma once

#include <array>

#include "numerion/kernels/limb.h"
#include "numerion/kernels/rows.h"

namespace bigarith::kernels::mul_detail {

// r[0, 4) := a b for a and b of two limbs each (the top ones may be zero), straight-line;
// returns the limbs up to the top non-zero one (0 for zero).
[[gnu::always_inline]] inline size_t Mul2By2(Limb* r, const Limb* a, const Limb* b) {
  // A column at a time into a three-limb sum, as the unrolled products do: one add-with-carry
  // chain per limb product, where double-limb sums take two more moves each.
  const DLimb p00 = static_cast<DLimb>(a[0]) * b[0];
  const auto r0 = static_cast<Limb>(p00);
  Limb c0 = static_cast<Limb>(p00 >> kLimbBits), c1 = 0, c2 = 0;
  AddColumnProduct(a[0], b[1], c0, c1, c2);
  AddColumnProduct(a[1], b[0], c0, c1, c2);
  const Limb r1 = c0;
  c0 = c1;
  c1 = c2;
  c2 = 0;
  AddColumnProduct(a[1], b[1], c0, c1, c2);
  r[0] = r0;
  r[1] = r1;
  r[2] = c0;
  r[3] = c1;
  return c1 != 0 ? 4 : c0 != 0 ? 3 : r1 != 0 ? 2 : r0 != 0 ? 1 : 0;
}

// r := a b for a and b of one or two limbs each; r.size() == a.size() + b.size().
[[gnu::always_inline]] inline void MulUpToTwo(std::span<Limb> r, std::span<const Limb> a,
                                              std::span<const Limb> b) {
  if (a.size() == 2 && b.size() == 2) {
    Mul2By2(r.data(), a.data(), b.data());
    return;
  }
  const Limb x[2] = {a[0], a.size() == 2 ? a[1] : 0}, y[2] = {b[0], b.size() == 2 ? b[1] : 0};
  Limb t[4];
  Mul2By2(t, x, y);
  // r has at most four limbs; the bound says so to the compiler too.
  const size_t n = r.size() < 4 ? r.size() : 4;
  for (size_t i = 0; i < n; ++i) r[i] = t[i];
}

// Schoolbook (mul_schoolbook.cpp). Needs a.size() >= b.size() >= 1; no work space.
void MulSchoolbook(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b);
void SqrSchoolbook(std::span<Limb> r, std::span<const Limb> a);

// r[0, 2N) := a b, and a a, for a and b of N = 3 .. 16 limbs, a column at a time, unrolled
// (mul_basecase.cpp); called, not inlined, so each length is one routine.
template <size_t N>
void MulFixed(Limb* r, const Limb* a, const Limb* b);
template <size_t N>
void SqrFixed(Limb* r, const Limb* a);

// The same products straight from little-endian bytes and into them, for records: a and b are
// N limbs' bytes whose limbs below the top are read where they lie, the top ones given as
// a_top and b_top (they may end inside their eight bytes, so are not read). Writes the product's
// limbs but the top two to r[0, 8 (2N - 2)) and returns those two. Squares ignore b and b_top.
using FixedBytesRoutine = DLimb (*)(uint8_t* r, const uint8_t* a, Limb a_top, const uint8_t* b,
                                    Limb b_top);
inline constexpr size_t kFixedBytesMax = 16;
// Indexed by N, 3 .. kFixedBytesMax (null below).
extern const std::array<FixedBytesRoutine, kFixedBytesMax + 1> kMulFixedBytes;
extern const std::array<FixedBytesRoutine, kFixedBytesMax + 1> kSqrFixedBytes;

// Products of at most this many limbs by at most as many, or by up to four times as many, go
// row by row inline.
inline constexpr size_t kTinyLimbs = 4;

// r[0, na + nb) := a b, row by row, inlined: for operands of a few limbs the call and the loop
// set-up of the general schoolbook are most of the cost.
[[gnu::always_inline]] inline void MulTiny(Limb* r, const Limb* a, size_t na, const Limb* b,
                                           size_t nb) {
  r[na] = MulRow(r, a, na, b[0]);
  for (size_t j = 1; j < nb; ++j) r[na + j] = AddMulRow(r + j, a, na, b[j]);
}

// Balanced products and squares of 3 to 16 limbs through MulFixed and SqrFixed; false for
// other lengths.
[[gnu::always_inline]] inline bool MulBalanced(Limb* r, const Limb* a, const Limb* b, size_t n,
                                               bool square) {
  switch (n) {
    case 3:
      square ? SqrFixed<3>(r, a) : MulFixed<3>(r, a, b);
      return true;
    case 4:
      square ? SqrFixed<4>(r, a) : MulFixed<4>(r, a, b);
      return true;
    case 5:
      square ? SqrFixed<5>(r, a) : MulFixed<5>(r, a, b);
      return true;
    case 6:
      square ? SqrFixed<6>(r, a) : MulFixed<6>(r, a, b);
      return true;
    case 7:
      square ? SqrFixed<7>(r, a) : MulFixed<7>(r, a, b);
      return true;
    case 8:
      square ? SqrFixed<8>(r, a) : MulFixed<8>(r, a, b);
      return true;
    case 9:
      square ? SqrFixed<9>(r, a) : MulFixed<9>(r, a, b);
      return true;
    case 10:
      square ? SqrFixed<10>(r, a) : MulFixed<10>(r, a, b);
      return true;
    case 11:
      square ? SqrFixed<11>(r, a) : MulFixed<11>(r, a, b);
      return true;
    case 12:
      square ? SqrFixed<12>(r, a) : MulFixed<12>(r, a, b);
      return true;
    case 13:
      square ? SqrFixed<13>(r, a) : MulFixed<13>(r, a, b);
      return true;
    case 14:
      square ? SqrFixed<14>(r, a) : MulFixed<14>(r, a, b);
      return true;
    case 15:
      square ? SqrFixed<15>(r, a) : MulFixed<15>(r, a, b);
      return true;
    case 16:
      square ? SqrFixed<16>(r, a) : MulFixed<16>(r, a, b);
      return true;
    default:
      return false;
  }
}

// r := a b, or a a when square (then b is a), for a.size() >= b.size() >= 1 below the Karatsuba
// thresholds. Inline, so the record procedures reach the routine for their length in one call.
[[gnu::always_inline]] inline void MulBasecase(std::span<Limb> r, std::span<const Limb> a,
                                               std::span<const Limb> b, bool square) {
  const size_t na = a.size(), nb = b.size();
  assert(na >= nb && nb >= 1 && r.size() == na + nb);
  if (na <= 2) {
    MulUpToTwo(r, a, b);
  } else if (na == nb && MulBalanced(r.data(), a.data(), b.data(), na, square)) {
    // balanced and short: done unrolled
  } else if (nb <= kTinyLimbs && (na <= kTinyLimbs || (!square && na <= 4 * kTinyLimbs))) {
    MulTiny(r.data(), a.data(), na, b.data(), nb);
  } else if (square) {
    SqrSchoolbook(r, a);
  } else {
    MulSchoolbook(r, a, b);
  }
}

}  // namespace bigarith::kernels::mul_detail
