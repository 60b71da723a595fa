#include "numerion/kernels/prime.h"

#include <algorithm>
#include <bit>

#include "numerion/kernels/add.h"
#include "numerion/kernels/div1.h"
#include "numerion/kernels/divmod.h"
#include "numerion/kernels/mul.h"
#include "numerion/kernels/powmod.h"
#include "numerion/kernels/shift.h"
#include "numerion/kernels/stop.h"
#include "numerion/kernels/sub.h"

namespace bigarith::kernels {

namespace {

bool IsZero(std::span<const Limb> a) {
  return NormLength(a) == 0;
}

bool Equal(std::span<const Limb> a, std::span<const Limb> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The Jacobi symbol (a / m) for odd m > 0.
int Jacobi(uint64_t a, uint64_t m) {
  int sign = 1;
  a %= m;
  while (a != 0) {
    const int twos = std::countr_zero(a);
    a >>= twos;
    // (2 / m) = -1 exactly when m = 3 or 5 (mod 8).
    if ((twos & 1) != 0 && (m % 8 == 3 || m % 8 == 5)) sign = -sign;
    // Reciprocity: a sign change when both are 3 (mod 4).
    if (a % 4 == 3 && m % 4 == 3) sign = -sign;
    std::swap(a, m);
    a %= m;
  }
  return m == 1 ? sign : 0;
}

// Whether n is the square of an integer, by Newton's iteration from above.
bool IsSquare(std::span<const Limb> n) {
  const size_t k = n.size();
  const size_t bits = (k - 1) * kLimbBits + static_cast<size_t>(std::bit_width(n[k - 1]));
  // x := 2^ceil(bits / 2), at least the root.
  const size_t half = (bits + 1) / 2;
  std::vector<Limb> x(half / kLimbBits + 1, 0);
  x[half / kLimbBits] = Limb{1} << (half % kLimbBits);
  while (true) {
    CheckStop();
    x.resize(std::max<size_t>(NormLength(x), 1));
    // y := (x + n / x) / 2
    std::vector<Limb> y(k + 1, 0);
    if (k >= x.size()) {
      std::vector<Limb> q(k - x.size() + 1), r(x.size());
      DivMod(q, r, n, x);
      std::copy(q.begin(), q.end(), y.begin());
    }
    y[k] = AddN(std::span(y).first(k), std::span(y).first(k),
                x.size() <= k ? std::span(x) : std::span(x).first(k));
    RShift(y, y, 1);
    y.resize(std::max<size_t>(NormLength(y), 1));
    if (Compare(y, x) >= 0) break;
    x = y;
  }
  std::vector<Limb> square(2 * x.size());
  Mul(square, x, x);
  return Compare(square, n) == 0;
}

}  // namespace

PrimeTest::PrimeTest(std::span<const Limb> n)
    : n_(n.begin(), n.end()), mont_(n), scratch_(2 * n.size()) {
  const size_t k = n_.size();
  assert((n_[0] & 1) != 0 && (k > 1 || n_[0] >= 5));
  Vec minus_one(n_);
  Sub1(minus_one, 1);
  size_t low = 0;
  while (minus_one[low] == 0) ++low;
  s_ = low * kLimbBits + static_cast<size_t>(std::countr_zero(minus_one[low]));
  q_.assign(k - s_ / kLimbBits, 0);
  RShift(q_, std::span(minus_one).subspan(s_ / kLimbBits), static_cast<int>(s_ % kLimbBits));
  one_.assign(mont_.one().begin(), mont_.one().end());
  minus_one_.assign(k, 0);
  SubN(minus_one_, n_, one_);
}

void PrimeTest::AddMod(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) const {
  const Limb carry = AddN(r, a, b);
  if (carry != 0 || Compare(r, n_) >= 0) SubN(r, r, n_);
}

void PrimeTest::SubMod(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) const {
  if (SubN(r, a, b) != 0) AddN(r, r, n_);
}

void PrimeTest::HalfMod(std::span<Limb> r) const {
  // An odd value becomes even by adding the odd n; the carry is the bit shifted in at the top.
  Limb top = 0;
  if ((r[0] & 1) != 0) top = AddN(r, r, n_);
  RShift(r, r, 1);
  r[r.size() - 1] |= top << (kLimbBits - 1);
}

PrimeTest::Vec PrimeTest::MontOf(int64_t v) {
  const size_t k = n_.size();
  Vec plain(k, 0), m(k);
  Limb magnitude = v < 0 ? static_cast<Limb>(-v) : static_cast<Limb>(v);
  if (k == 1) magnitude %= n_[0];
  plain[0] = magnitude;
  if (v < 0 && magnitude != 0) SubN(plain, n_, Vec(plain));
  mont_.ToMont(m, plain, scratch_);
  return m;
}

bool PrimeTest::StrongBase(std::span<const Limb> base) {
  const size_t k = n_.size();
  Vec x(k), xm(k);
  PowMod(mont_, x, base, q_);
  mont_.ToMont(xm, x, scratch_);
  if (Equal(xm, one_) || Equal(xm, minus_one_)) return true;
  for (size_t j = 1; j < s_; ++j) {
    CheckStop();
    mont_.Sqr(xm, xm, scratch_);
    if (Equal(xm, minus_one_)) return true;
    if (Equal(xm, one_)) return false;  // a square root of 1 other than +-1
  }
  return false;
}

bool PrimeTest::StrongLucas() {
  const size_t k = n_.size();
  if (IsSquare(n_)) return false;
  // Selfridge's D; the search ends for every n that is not a square.
  int64_t d = 5;
  while (true) {
    const Limb magnitude = static_cast<Limb>(d < 0 ? -d : d);
    Vec quotient(k);
    const Limb residue = DivRem1(quotient, n_, Divisor1(magnitude));
    int j = Jacobi(residue, magnitude);
    // (n / |D|) to (|D| / n) by reciprocity, and (-1 / n) for a negative D.
    if (magnitude % 4 == 3 && n_[0] % 4 == 3) j = -j;
    if (d < 0 && n_[0] % 4 == 3) j = -j;
    const bool below_n = k > 1 || magnitude < n_[0];
    if (j == 0 && below_n) return false;  // |D| and n share a factor
    if (j == -1) break;
    d = d > 0 ? -(d + 2) : -d + 2;
  }
  const int64_t q = (1 - d) / 4;

  // n + 1 = e 2^s with e odd; e may need one limb more than n.
  Vec e(k + 1, 0);
  std::copy(n_.begin(), n_.end(), e.begin());
  Add1(e, 1);
  size_t low = 0;
  while (e[low] == 0) ++low;
  const size_t s = low * kLimbBits + static_cast<size_t>(std::countr_zero(e[low]));
  const Vec high(e.begin() + static_cast<std::ptrdiff_t>(s / kLimbBits), e.end());
  e.assign(high.size(), 0);
  RShift(e, high, static_cast<int>(s % kLimbBits));
  e.resize(NormLength(e));

  // U_1 = 1, V_1 = P = 1, Q^1 = Q, all in Montgomery form; then the bits of e below its top one.
  // D and Q are small, so their products are linear passes. With Q = -1 (D = 5, half of all
  // primes) Q^k is only a sign, and its squares cost nothing.
  SmallMulMod small(n_);
  const Limb d_magnitude = static_cast<Limb>(d < 0 ? -d : d);
  const Limb q_magnitude = static_cast<Limb>(q < 0 ? -q : q);
  const bool q_unit = q == -1;
  Vec two(k);
  AddMod(two, one_, one_);
  Vec u = one_, v = one_, qk = MontOf(q), t(k), w(k);
  bool qk_negative = true;  // Q^k = -1 when q_unit
  // V := V - 2 Q^k
  auto subtract_twice_qk = [&] {
    if (q_unit) {
      if (qk_negative) {
        AddMod(v, v, two);
      } else {
        SubMod(v, v, two);
      }
    } else {
      AddMod(t, qk, qk);
      SubMod(v, v, t);
    }
  };
  auto square_qk = [&] {
    if (q_unit) {
      qk_negative = false;
    } else {
      mont_.Sqr(qk, qk, scratch_);
    }
  };
  const size_t bits = (e.size() - 1) * kLimbBits + static_cast<size_t>(std::bit_width(e.back()));
  for (size_t i = bits - 1; i-- > 0;) {
    CheckStop();
    // k to 2k: U = U V, V = V^2 - 2 Q^k, Q^k squared.
    mont_.Mul(u, u, v, scratch_);
    mont_.Sqr(v, v, scratch_);
    subtract_twice_qk();
    square_qk();
    if (((e[i / kLimbBits] >> (i % kLimbBits)) & 1) != 0) {
      // 2k to 2k + 1: U = (U + V) / 2, V = (D U + V) / 2, Q^k times Q.
      std::copy(u.begin(), u.end(), w.begin());
      small.Mul(w, d_magnitude);
      AddMod(t, u, v);
      HalfMod(t);
      if (d < 0) {
        SubMod(v, v, w);
      } else {
        AddMod(v, w, v);
      }
      HalfMod(v);
      u = t;
      if (q_unit) {
        qk_negative = !qk_negative;
      } else {
        small.Mul(qk, q_magnitude);
        if (q < 0 && !IsZero(qk)) SubN(qk, n_, Vec(qk));
      }
    }
  }
  if (IsZero(u) || IsZero(v)) return true;
  for (size_t r = 1; r < s; ++r) {
    CheckStop();
    mont_.Sqr(v, v, scratch_);
    subtract_twice_qk();
    if (IsZero(v)) return true;
    square_qk();
  }
  return false;
}

}  // namespace bigarith::kernels
