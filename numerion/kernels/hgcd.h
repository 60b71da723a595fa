// Half-gcd: a divide-and-conquer reduction of two numbers to about half their length, with the
// matrix of cofactors that undoes it. The matrix is a product of subtraction steps
// a -= q b and b -= q a, so it has non-negative entries and determinant 1, and a and b keep
// their places (either may be the larger).
//
// The stop rule is on the next difference rather than on the next remainder: with a bound
// T = B^s (B = 2^64) both numbers are kept >= T and the steps stop once |a - b| < T. A matrix found
// that way on the leading limbs of two numbers reduces the full numbers too, to ones that still
// exceed a bound only a little lower, so the recursion needs no steps taken back.
#pragma once

#include <vector>

#include "numerion/kernels/limb.h"
#include "numerion/kernels/tune.h"

namespace bigarith::kernels {

namespace hgcd_detail {

// A number as its limbs without zero limbs on top (empty for zero). The numbers and entries
// change length at every step, so they own their limbs; the kernels below get spans of them.
using Nat = std::vector<Limb>;

// (a; b) before = (m00 m01; m10 m11) (a; b) after, with m00 m11 - m01 m10 = 1.
struct Matrix {
  Nat m00{1}, m01, m10, m11{1};
};

// With n the limbs of the larger of a and b and s = n / 2 + 1: when a, b >= B^s and
// |a - b| >= B^s, reduces them in place to a pair with both >= B^s and |a - b| < B^s, sets mat
// (entries below B^(n - s)) and returns true. Otherwise leaves everything as it was, mat the
// identity, and returns false. Below `threshold` limbs (at least 4) the steps are taken
// directly on the leading limbs; from there on the halves recurse. Allocates its work space.
bool Hgcd(Nat& a, Nat& b, Matrix& mat, size_t threshold = kHgcdThreshold);

// x * y + z * w, and the product of two matrices (of any non-negative entries).
Nat SumOfProducts(const Nat& x, const Nat& y, const Nat& z, const Nat& w);
Matrix Product(const Matrix& f, const Matrix& g);

}  // namespace hgcd_detail

}  // namespace bigarith::kernels
