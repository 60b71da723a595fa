#include "numerion/kernels/prime.h"

#include <algorithm>
#include <bit>

#include "numerion/kernels/add.h"
#include "numerion/kernels/div1.h"
#include "numerion/kernels/divmod.h"
#include "numerion/kernels/mul.h"
#include "numerion/kernels/mul1.h"
#include "numerion/kernels/powmod.h"
#include "numerion/kernels/shift.h"
#include "numerion/kernels/stop.h"
#include "numerion/kernels/sub.h"

namespace bigarith::kernels {

namespace {

using Vec = std::vector<Limb>;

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

// x := x / d mod n for x < n and a small d prime to n, in two linear passes: with
// x = qx d + rx and n = qn d + rn, the k < d that makes rx + k rn a multiple of d gives
// (x + k n) / d = qx + k qn + (rx + k rn) / d.
class ExactDivider {
 public:
  ExactDivider(std::span<const Limb> n, Limb d) : d_(d), qn_(n.size()) {
    assert(d >= 1 && d < (Limb{1} << 31));
    rn_ = DivRem1(qn_, n, d);
    // rn^-1 mod d by the extended Euclidean algorithm on small numbers.
    int64_t r0 = static_cast<int64_t>(d), r1 = static_cast<int64_t>(rn_), s0 = 0, s1 = 1;
    while (r1 != 0) {
      const int64_t quotient = r0 / r1;
      r0 -= quotient * r1;
      s0 -= quotient * s1;
      std::swap(r0, r1);
      std::swap(s0, s1);
    }
    assert(r0 == 1 || d == 1);
    rn_inverse_ = static_cast<Limb>(s0 < 0 ? s0 + static_cast<int64_t>(d) : s0) % d;
  }

  void Divide(std::span<Limb> x) const {
    if (d_ == 1) return;
    const Limb rx = DivRem1(x, x, d_);
    const Limb k = (d_ - rx) % d_ * rn_inverse_ % d_;
    [[maybe_unused]] Limb carry = AddMul1(x, qn_, k);
    carry += Add1(x, (rx + k * rn_) / d_);
    assert(carry == 0);
  }

 private:
  Limb d_;
  Vec qn_;
  Limb rn_ = 0, rn_inverse_ = 0;
};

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
  // Where a product costs what a square does, D = 5 (Q = -1) is cheaper on U and V.
  if (d == 5 && k < kLucasSquaresThreshold) return LucasUnitQ(e, s);

  // With alpha = (1 + sqrt D) / 2 and its conjugate beta, U_m = (alpha^m - beta^m) / sqrt D and
  // V_m = alpha^m + beta^m, and alpha beta = Q. The chain keeps z = +-alpha^m / |Q|^(m div 2),
  // whose norm is 1 or Q by m's parity alone: for z = x + y sqrt D then D y^2 = x^2 - norm, so
  // a square costs two squarings (x^2 and (x + D y)^2) and no product, a step by alpha is
  // linear, and no power of Q is ever formed. D and Q are prime to n (a common prime would
  // have made an earlier candidate's symbol 0, or D's symbol 1), so the unit factors |Q|^j and
  // the sign never turn a zero test.
  const int64_t q = (1 - d) / 4;
  SmallMulMod small(n_);
  const Limb d_magnitude = static_cast<Limb>(d < 0 ? -d : d);
  const Limb q_magnitude = static_cast<Limb>(q < 0 ? -q : q);
  const ExactDivider by_q(n_, q_magnitude);
  auto divide_by_q = [&](std::span<Limb> r) {
    if (q_magnitude == 2) {
      HalfMod(r);
    } else if (q_magnitude == 4) {
      HalfMod(r);
      HalfMod(r);
    } else {
      by_q.Divide(r);
    }
  };
  const Vec q_mont = MontOf(q);

  // z = x + y sqrt D as (x, c = D y) in Montgomery form, and whether m is odd.
  Vec x(k), c(k), t(k);
  bool odd = true;
  // Each new coordinate is one pass of small multiples over k + 1 limbs, reduced once; the
  // biases (multiples of n) keep the sums from going negative.
  const int64_t one_plus_d = 1 + d;
  Vec u(k + 1);
  auto biased = [&](int64_t constant, Limb multiple) {
    Vec bias(k + 1, 0);
    const Vec c0 = MontOf(constant);
    std::copy(c0.begin(), c0.end(), bias.begin());
    Vec nm(k + 1, 0);
    nm[k] = Mul1(std::span(nm).first(k), n_, multiple);
    AddN(bias, bias, nm);
    return bias;
  };
  const Limb m_bias = one_plus_d > 0 ? static_cast<Limb>(one_plus_d) : 0;
  const Vec square_bias[2] = {biased(d, m_bias), biased(d * q, m_bias)};
  const Vec alpha_bias = biased(0, d < 0 ? d_magnitude : 0);
  // u := bias + v (k + 1 limbs), then u += or -= f a for f > 0.
  auto start = [&](std::span<const Limb> bias, std::span<const Limb> v) {
    u[k] = bias[k] + AddN(std::span(u).first(k), v, bias.first(k));
  };
  auto accumulate = [&](std::span<const Limb> a, int64_t f) {
    if (f > 0) {
      u[k] += AddMul1(std::span(u).first(k), a, static_cast<Limb>(f));
    } else if (f < 0) {
      u[k] -= SubMul1(std::span(u).first(k), a, static_cast<Limb>(-f));
    }
  };
  // z := z^2 / |Q| for m odd, else z^2: x^2 + D y^2 = 2 x^2 - norm and
  // D (2 x y) = (x + c)^2 - x^2 - D (x^2 - norm) = (x + c)^2 - (1 + D) x^2 + D norm.
  auto square = [&] {
    AddMod(t, x, c);
    mont_.Sqr(x, x, scratch_);
    mont_.Sqr(t, t, scratch_);
    start(square_bias[odd ? 1 : 0], t);
    accumulate(x, -one_plus_d);
    small.Reduce(c, u);
    AddMod(x, x, x);
    SubMod(x, x, odd ? std::span<const Limb>(q_mont) : one_);
    if (odd) {
      divide_by_q(x);
      divide_by_q(c);
    }
    odd = false;
  };
  // z := alpha z: x := (x + c) / 2, c := (D x + c) / 2.
  auto by_alpha = [&] {
    start(alpha_bias, c);
    accumulate(x, d);
    AddMod(x, x, c);
    small.Reduce(c, u);
    HalfMod(x);
    HalfMod(c);
    odd = true;
  };

  // z = alpha, then the bits of e below its top one.
  std::copy(one_.begin(), one_.end(), x.begin());
  HalfMod(x);
  c = MontOf(d);
  HalfMod(c);
  const size_t bits = (e.size() - 1) * kLimbBits + static_cast<size_t>(std::bit_width(e.back()));
  for (size_t i = bits - 1; i-- > 0;) {
    CheckStop();
    square();
    if (((e[i / kLimbBits] >> (i % kLimbBits)) & 1) != 0) by_alpha();
  }
  // V_e = 0 when x = 0, U_e = 0 when y = 0.
  if (IsZero(x) || IsZero(c)) return true;
  // Then z^2 / |Q| = +-gamma^e with gamma = alpha / beta of norm 1, and V_(e 2^r) is
  // 2 Q^(e 2^(r-1)) times the first coefficient of gamma^(e 2^(r-1)), which squares as
  // x := 2 x^2 - 1.
  square();
  for (size_t r = 1; r < s; ++r) {
    CheckStop();
    if (IsZero(x)) return true;
    if (r + 1 == s) break;
    mont_.Sqr(x, x, scratch_);
    AddMod(x, x, x);
    SubMod(x, x, one_);
  }
  return false;
}

bool PrimeTest::LucasUnitQ(std::span<const Limb> e, size_t s) {
  // P = 1, Q = -1: U_1 = V_1 = 1, and Q^k is only a sign, so each bit costs a product and a
  // square. D = 5 makes D U a linear pass.
  const size_t k = n_.size();
  SmallMulMod small(n_);
  Vec two(k);
  AddMod(two, one_, one_);
  Vec u = one_, v = one_, t(k), w(k);
  bool qk_negative = true;
  auto subtract_twice_qk = [&] {
    if (qk_negative) {
      AddMod(v, v, two);
    } else {
      SubMod(v, v, two);
    }
  };
  const size_t bits = (e.size() - 1) * kLimbBits + static_cast<size_t>(std::bit_width(e.back()));
  for (size_t i = bits - 1; i-- > 0;) {
    CheckStop();
    // k to 2k: U = U V, V = V^2 - 2 Q^k, Q^k squared.
    mont_.Mul(u, u, v, scratch_);
    mont_.Sqr(v, v, scratch_);
    subtract_twice_qk();
    qk_negative = false;
    if (((e[i / kLimbBits] >> (i % kLimbBits)) & 1) != 0) {
      // 2k to 2k + 1: U = (U + V) / 2, V = (5 U + V) / 2, Q^k negated.
      std::copy(u.begin(), u.end(), w.begin());
      small.Mul(w, 5);
      AddMod(t, u, v);
      HalfMod(t);
      AddMod(v, w, v);
      HalfMod(v);
      std::swap(u, t);
      qk_negative = !qk_negative;
    }
  }
  if (IsZero(u) || IsZero(v)) return true;
  for (size_t r = 1; r < s; ++r) {
    CheckStop();
    mont_.Sqr(v, v, scratch_);
    subtract_twice_qk();
    if (IsZero(v)) return true;
    qk_negative = false;
  }
  return false;
}

}  // namespace bigarith::kernels
