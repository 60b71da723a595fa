// Schoolbook products for the sizes below the Karatsuba thresholds: 64-bit limbs, 128-bit
// partial products.
#include <algorithm>
#include <utility>

#include "numerion/kernels/add.h"
#include "numerion/kernels/mul1.h"
#include "numerion/kernels/mul_internal.h"
#include "numerion/kernels/rows.h"
#include "numerion/kernels/schoolbook_mulx.h"
#include "numerion/kernels/tune.h"

namespace bigarith::kernels::mul_detail {

namespace {

// Products whose factors are all of [kMulRoutineMin, kMulRoutineMax] limbs (tune.h), and squares
// from kMulRoutineMin limbs, run in the single mulx routine, which pays no call and no tail loop
// per row; longer rows do better one call each, shorter products inline.
constexpr size_t kRoutineMin = kMulRoutineMin;
constexpr size_t kRoutineMax = kMulRoutineMax;

// r[0, na + NB) := a b for b of NB limbs and na >= NB, a column at a time: b stays in
// registers, each column's NB products go into one three-limb sum, and r is written once. Rows
// of so short a factor pay their set-up and r's loads and stores on every limb of a.
template <size_t NB>
void MulShortColumns(Limb* r, const Limb* a, size_t na, const Limb* b) {
  Limb c0 = 0, c1 = 0, c2 = 0;
  auto next = [&](size_t k) {
    r[k] = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
  };
#pragma GCC unroll 16
  for (size_t k = 0; k + 1 < NB; ++k) {
#pragma GCC unroll 16
    for (size_t j = 0; j <= k; ++j) AddColumnProduct(a[k - j], b[j], c0, c1, c2);
    next(k);
  }
  for (size_t k = NB - 1; k < na; ++k) {
#pragma GCC unroll 16
    for (size_t j = 0; j < NB; ++j) AddColumnProduct(a[k - j], b[j], c0, c1, c2);
    next(k);
  }
  // Columns past a's top: a + na - 1 - j' for j' from the column's first b limb on.
#pragma GCC unroll 16
  for (size_t t = 0; t + 1 < NB; ++t) {
#pragma GCC unroll 16
    for (size_t j = t + 1; j < NB; ++j) AddColumnProduct(a[na + t - j], b[j], c0, c1, c2);
    next(na + t);
  }
  r[na + NB - 1] = c0;
}

// Factors of kShortColumnsMin .. kShortColumnsMax limbs by longer ones go by columns.
constexpr size_t kShortColumnsMin = 2, kShortColumnsMax = 11;

template <size_t... N>
bool MulShortColumnsOf(Limb* r, const Limb* a, size_t na, const Limb* b, size_t nb,
                       std::index_sequence<N...>) {
  return (
      (nb == kShortColumnsMin + N && (MulShortColumns<kShortColumnsMin + N>(r, a, na, b), true)) ||
      ...);
}

// Square by rows on the mulx kernels: the products above the diagonal once, row by row, then
// doubled and the squares on the diagonal added in one pass. n >= 2.
void SqrRows(std::span<Limb> r, std::span<const Limb> a) {
  const size_t n = a.size();
  Limb* rp = r.data();
  const Limb* ap = a.data();
  rp[0] = 0;
  rp[n] = mul1_detail::Mul1Mulx(rp + 1, ap + 1, n - 1, ap[0], 0);
  for (size_t i = 1; i + 1 < n; ++i) {
    rp[n + i] = mul1_detail::AddMul1Mulx(rp + 2 * i + 1, ap + i + 1, n - 1 - i, ap[i]);
  }
  rp[2 * n - 1] = 0;
  // The sum above the diagonal is below 2^(128 n - 1), so the doubling loses no bit.
  Limb shifted_in = 0;
  unsigned char cy = 0;
  for (size_t i = 0; i < n; ++i) {
    const Limb x0 = rp[2 * i], x1 = rp[2 * i + 1];
    const DLimb p = static_cast<DLimb>(ap[i]) * ap[i];
    rp[2 * i] = AddCarry((x0 << 1) | shifted_in, static_cast<Limb>(p), cy);
    rp[2 * i + 1] = AddCarry((x1 << 1) | (x0 >> 63), static_cast<Limb>(p >> kLimbBits), cy);
    shifted_in = x1 >> 63;
  }
  assert(cy == 0 && shifted_in == 0);
}

// Balanced products and squares from 17 limbs up to the Karatsuba thresholds, unrolled (the
// routines are made in mul_basecase.cpp): a column at a time beats the rows by about a fifth
// there, and beats Karatsuba's halves of 9 to 16 limbs. False for other lengths.
constexpr size_t kFixedLongMin = 17;

template <size_t... N>
bool MulFixedOf(Limb* r, const Limb* a, const Limb* b, size_t n, std::index_sequence<N...>) {
  return ((n == kFixedLongMin + N && (MulFixed<kFixedLongMin + N>(r, a, b), true)) || ...);
}
template <size_t... N>
bool SqrFixedOf(Limb* r, const Limb* a, size_t n, std::index_sequence<N...>) {
  return ((n == kFixedLongMin + N && (SqrFixed<kFixedLongMin + N>(r, a), true)) || ...);
}
bool MulFixedLong(Limb* r, const Limb* a, const Limb* b, size_t n) {
  return MulFixedOf(r, a, b, n, std::make_index_sequence<kMulKaratsubaThreshold - kFixedLongMin>());
}
bool SqrFixedLong(Limb* r, const Limb* a, size_t n) {
  return SqrFixedOf(r, a, n, std::make_index_sequence<kSqrKaratsubaThreshold - kFixedLongMin>());
}

// A factor of nb limbs in [kFixedPiecesMin, kMulKaratsubaThreshold) by a longer one: the
// longer in pieces of nb limbs, each product unrolled, and a short last piece by rows. The
// unrolled products beat rows of any length by more than the sums of the pieces cost.
constexpr size_t kFixedPiecesMin = 12;

bool FixedPiece(Limb* r, const Limb* a, const Limb* b, size_t n) {
  return MulBalanced(r, a, b, n, false) || MulFixedLong(r, a, b, n);
}

void MulInFixedPieces(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  const size_t na = a.size(), nb = b.size();
  [[maybe_unused]] bool done = FixedPiece(r.data(), a.data(), b.data(), nb);
  assert(done);
  Limb piece[2 * kMulKaratsubaThreshold];
  for (size_t off = nb; off < na; off += nb) {
    const size_t len = std::min(nb, na - off);
    const std::span<Limb> p(piece, len + nb);
    if (len == nb) {
      done = FixedPiece(p.data(), a.data() + off, b.data(), nb);
      assert(done);
    } else {
      MulSchoolbook(p, b, a.subspan(off, len));
    }
    AddPieceProduct(r, off, p, nb);
  }
}

}  // namespace

// Schoolbook product, two rows of b per pass over r so r is read and written half as often.
void MulSchoolbook(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  const size_t na = a.size(), nb = b.size();
  assert(na >= nb && nb >= 1 && r.size() == na + nb);
  if (na == nb && MulFixedLong(r.data(), a.data(), b.data(), na)) return;
  if (na > nb && nb >= kShortColumnsMin && nb <= kShortColumnsMax &&
      MulShortColumnsOf(r.data(), a.data(), na, b.data(), nb,
                        std::make_index_sequence<kShortColumnsMax - kShortColumnsMin + 1>())) {
    return;
  }
  if (na > nb && nb >= kFixedPiecesMin && nb < kMulKaratsubaThreshold) {
    MulInFixedPieces(r, a, b);
    return;
  }
  if (nb >= kRoutineMin && na <= kRoutineMax && mul1_detail::HaveMulx()) {
    MulRowsMulx(r, a, b);
    return;
  }
  if (na >= kMulxRowMin && mul1_detail::HaveMulx()) {
    // One row of b a pass: the mulx row adds r's limbs on its own carry chain, which beats the
    // two-row loop below once rows are long enough to pay for the call.
    r[na] = mul1_detail::Mul1Mulx(r.data(), a.data(), na, b[0], 0);
    for (size_t j = 1; j < nb; ++j) {
      r[j + na] = mul1_detail::AddMul1Mulx(r.data() + j, a.data(), na, b[j]);
    }
    return;
  }
  r[na] = MulRow(r.data(), a.data(), na, b[0]);
  size_t j = 1;
  for (; j + 1 < nb; j += 2) {
    const Limb b0 = b[j], b1 = b[j + 1];
    Limb* row = r.data() + j;
    Limb c0 = 0, c1 = 0;  // pending limbs for positions i + 1 and i + 2
    for (size_t i = 0; i < na; ++i) {
      // Each sum is at most (2^64 - 1)^2 + 2 (2^64 - 1) = 2^128 - 1.
      const DLimb t = static_cast<DLimb>(a[i]) * b0 + row[i] + c0;
      row[i] = static_cast<Limb>(t);
      const DLimb u = static_cast<DLimb>(a[i]) * b1 + static_cast<Limb>(t >> kLimbBits) + c1;
      c0 = static_cast<Limb>(u);
      c1 = static_cast<Limb>(u >> kLimbBits);
    }
    row[na] = c0;
    row[na + 1] = c1;
  }
  if (j < nb) r[j + na] = AddMulRow(r.data() + j, a.data(), na, b[j]);
}

// Schoolbook square, column by column: each limb of r is the doubled sum of the products off the
// diagonal plus the square on it, kept in registers and written once.
void SqrSchoolbook(std::span<Limb> r, std::span<const Limb> a) {
  const size_t n = a.size();
  assert(n >= 1 && r.size() == 2 * n);
  if (SqrFixedLong(r.data(), a.data(), n)) return;
  if (mul1_detail::HaveMulx() && n >= kRoutineMin) {
    SqrRowsMulx(r, a);
    return;
  }
  if (mul1_detail::HaveMulx() && n >= 2) {
    SqrRows(r, a);
    return;
  }
  Limb c0 = 0, c1 = 0, c2 = 0;
  for (size_t k = 0; k + 1 < 2 * n; ++k) {
    Limb d0 = 0, d1 = 0, d2 = 0;
    for (size_t i = k < n ? 0 : k - n + 1; i < k - i; ++i) {
      AddColumnProduct(a[i], a[k - i], d0, d1, d2);
    }
    d2 = (d2 << 1) | (d1 >> 63);
    d1 = (d1 << 1) | (d0 >> 63);
    d0 <<= 1;
    if (k % 2 == 0) AddColumnProduct(a[k / 2], a[k / 2], d0, d1, d2);
    unsigned char cy = 0;
    r[k] = AddCarry(c0, d0, cy);
    c0 = AddCarry(c1, d1, cy);
    c1 = c2 + d2 + cy;
    c2 = 0;
  }
  assert(c1 == 0);
  r[2 * n - 1] = c0;
}

}  // namespace bigarith::kernels::mul_detail
