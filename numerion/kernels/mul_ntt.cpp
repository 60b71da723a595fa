// Exact product by number-theoretic transforms: each limb is one coefficient, the cyclic
// convolution is computed modulo three primes below 2^62 with 2^45 dividing p - 1, and the
// Chinese remainder theorem gives each coefficient exactly (it is below N 2^128, far less than
// the primes' product of about 2^186). Arithmetic is in Montgomery form with R = 2^64.
#include <bit>
#include <vector>

#include "numerion/kernels/mul_internal.h"
#include "numerion/kernels/mul_thresholds.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace bigarith::kernels::mul_detail {

namespace {

constexpr int kMaxLog = 45;  // 2^45 divides p - 1 for each prime

struct Modulus {
  Limb p;
  Limb pinv;  // p^-1 mod 2^64
  Limb r1;    // R mod p
  Limb r2;    // R^2 mod p

  explicit constexpr Modulus(Limb prime) : p(prime), pinv(Inverse(prime)), r1(0), r2(0) {
    r1 = static_cast<Limb>((static_cast<DLimb>(1) << kLimbBits) % p);
    r2 = static_cast<Limb>(static_cast<DLimb>(r1) * r1 % p);
  }

  static constexpr Limb Inverse(Limb x) {
    Limb inv = x;  // right to 3 bits for odd x; each step doubles that
    for (int i = 0; i < 5; ++i) inv *= 2 - x * inv;
    return inv;
  }

  // t R^-1 mod p in [0, p), for t < p R.
  Limb Redc(DLimb t) const {
    const Limb m = static_cast<Limb>(t) * pinv;
    const Limb hi = static_cast<Limb>(t >> kLimbBits);
    const Limb mp = static_cast<Limb>((static_cast<DLimb>(m) * p) >> kLimbBits);
    const Limb d = hi - mp;
    return hi < mp ? d + p : d;
  }
  // a b R^-1 mod p; needs a b < p R (a < 2p and b < p will do).
  Limb Mul(Limb a, Limb b) const { return Redc(static_cast<DLimb>(a) * b); }
  Limb Add(Limb a, Limb b) const {
    const Limb s = a + b;
    return s >= p ? s - p : s;
  }
  Limb Sub(Limb a, Limb b) const { return a >= b ? a - b : a - b + p; }
  Limb ToMont(Limb a) const { return Mul(a, r2); }
  Limb FromMont(Limb a) const { return Redc(a); }
  // x^e, both in and out in Montgomery form.
  Limb Pow(Limb x, uint64_t e) const {
    Limb y = r1;
    for (; e != 0; e >>= 1) {
      if (e & 1) y = Mul(y, x);
      x = Mul(x, x);
    }
    return y;
  }
};

struct Prime {
  Modulus m;
  Limb nonresidue;  // its power (p - 1) / 2^45 has order exactly 2^45
};

// Ascending, so a residue modulo one prime is already reduced modulo the next.
const Prime kPrimes[3] = {
    {Modulus(0x3ff8a00000000001ULL), 5},
    {Modulus(0x3ffac00000000001ULL), 3},
    {Modulus(0x3fffc00000000001ULL), 7},
};

// Twiddles for a transform of n points: at [len + j] the power j of a primitive root of order
// 2 len, for len = 1, 2, 4, ... n / 2, in Montgomery form.
void Twiddles(std::vector<Limb>& tw, size_t n, const Prime& pr, bool inverse) {
  const Modulus& m = pr.m;
  tw.resize(std::max<size_t>(n, 2));
  const int log = std::countr_zero(n);
  const Limb g = m.Pow(m.ToMont(pr.nonresidue), (m.p - 1) >> kMaxLog);  // order 2^45
  Limb w = m.Pow(g, uint64_t{1} << (kMaxLog - log));                     // order n
  if (inverse) w = m.Pow(w, n - 1);
  const size_t half = n / 2;
  if (half == 0) return;
  tw[half] = m.r1;
  for (size_t j = 1; j < half; ++j) tw[half + j] = m.Mul(tw[half + j - 1], w);
  for (size_t len = half / 2; len >= 1; len /= 2) {
    for (size_t j = 0; j < len; ++j) tw[len + j] = tw[2 * len + 2 * j];
  }
}

// Decimation in frequency: natural order in, bit-reversed order out.
void Forward(Limb* f, size_t n, const Limb* tw, const Modulus& m) {
  for (size_t len = n / 2; len >= 2; len /= 2) {
    const Limb* w = tw + len;
    for (size_t s = 0; s < n; s += 2 * len) {
      Limb* x = f + s;
      Limb* y = x + len;
      for (size_t j = 0; j < len; ++j) {
        const Limb u = x[j], v = y[j];
        x[j] = m.Add(u, v);
        y[j] = m.Mul(u - v + m.p, w[j]);
      }
    }
  }
  if (n >= 2) {
    for (size_t s = 0; s < n; s += 2) {
      const Limb u = f[s], v = f[s + 1];
      f[s] = m.Add(u, v);
      f[s + 1] = m.Sub(u, v);
    }
  }
}

// Decimation in time with the inverse roots: bit-reversed order in, natural order out, times n.
void Inverse(Limb* f, size_t n, const Limb* tw, const Modulus& m) {
  if (n >= 2) {
    for (size_t s = 0; s < n; s += 2) {
      const Limb u = f[s], v = f[s + 1];
      f[s] = m.Add(u, v);
      f[s + 1] = m.Sub(u, v);
    }
  }
  for (size_t len = 2; len < n; len *= 2) {
    const Limb* w = tw + len;
    for (size_t s = 0; s < n; s += 2 * len) {
      Limb* x = f + s;
      Limb* y = x + len;
      for (size_t j = 0; j < len; ++j) {
        const Limb u = x[j], v = m.Mul(y[j], w[j]);
        x[j] = m.Add(u, v);
        y[j] = m.Sub(u, v);
      }
    }
  }
}

// Limbs as coefficients, times R^-1 (which the final scaling takes back out), zero padded.
void Load(std::vector<Limb>& f, size_t n, std::span<const Limb> a, const Modulus& m) {
  f.resize(n);
  for (size_t j = 0; j < a.size(); ++j) f[j] = m.Redc(a[j]);
  std::fill(f.begin() + static_cast<std::ptrdiff_t>(a.size()), f.end(), 0);
}

// The cyclic convolution modulo one prime of the coefficients, the first terms of it.
std::vector<Limb> Convolve(std::span<const Limb> a, std::span<const Limb> b, bool square,
                           size_t n, size_t terms, const Prime& pr) {
  const Modulus& m = pr.m;
  std::vector<Limb> tw, fa, fb;
  Twiddles(tw, n, pr, false);
  Load(fa, n, a, m);
  Forward(fa.data(), n, tw.data(), m);
  if (square) {
    for (Limb& x : fa) x = m.Mul(x, x);
  } else {
    Load(fb, n, b, m);
    Forward(fb.data(), n, tw.data(), m);
    for (size_t j = 0; j < n; ++j) fa[j] = m.Mul(fa[j], fb[j]);
  }
  Twiddles(tw, n, pr, true);
  Inverse(fa.data(), n, tw.data(), m);
  // Now n c R^-3 per term: times n^-1 R^4 (as a Montgomery product) leaves c.
  const Limb r4 = m.Mul(m.Mul(m.r2, m.r2), m.r2);                      // R^4 mod p
  const Limb n_inv = m.Pow(m.ToMont(static_cast<Limb>(n) % m.p), m.p - 2);  // n^-1, as n^-1 R
  const Limb scale = m.Mul(n_inv, r4);                                  // n^-1 R^4 mod p
  fa.resize(terms);
  for (Limb& x : fa) x = m.Mul(x, scale);
  return fa;
}

inline Limb AddCarry(Limb x, Limb y, unsigned char& carry) {
#if defined(__x86_64__)
  unsigned long long s;
  carry = _addcarry_u64(carry, x, y, &s);
  return s;
#else
  const Limb s = x + y;
  const Limb t = s + carry;
  carry = static_cast<unsigned char>((s < x) | (t < s));
  return t;
#endif
}

// Joins the residues of each coefficient (Garner's method) and propagates the carries into r.
void Join(std::span<Limb> r, const std::vector<Limb>* res) {
  const Modulus &m0 = kPrimes[0].m, &m1 = kPrimes[1].m, &m2 = kPrimes[2].m;
  // Constants in Montgomery form, so one product applies each.
  const Limb inv01 = m1.Pow(m1.ToMont(m0.p), m1.p - 2);                      // p0^-1 mod p1
  const Limb p0_2 = m2.ToMont(m0.p);                                          // p0 mod p2
  const Limb inv012 = m2.Pow(m2.Mul(m2.ToMont(m0.p), m2.ToMont(m1.p)), m2.p - 2);
  const DLimb p01 = static_cast<DLimb>(m0.p) * m1.p;
  const Limb p01_lo = static_cast<Limb>(p01), p01_hi = static_cast<Limb>(p01 >> kLimbBits);

  const size_t terms = res[0].size();
  Limb c0 = 0, c1 = 0;  // the carry into the next limb, two limbs wide
  for (size_t j = 0; j < r.size(); ++j) {
    Limb x0 = 0, x1 = 0, x2 = 0;
    if (j < terms) {
      const Limb v0 = res[0][j];
      const Limb v1 = m1.Mul(m1.Sub(res[1][j], v0), inv01);
      const Limb s = m2.Sub(m2.Sub(res[2][j], v0), m2.Mul(v1, p0_2));
      const Limb v2 = m2.Mul(s, inv012);
      // v0 + v1 p0 + v2 p0 p1, below 2^186.
      const DLimb low = static_cast<DLimb>(v1) * m0.p + v0;
      const DLimb t0 = static_cast<DLimb>(v2) * p01_lo;
      const DLimb t1 = static_cast<DLimb>(v2) * p01_hi;
      unsigned char cy = 0;
      x0 = AddCarry(static_cast<Limb>(low), static_cast<Limb>(t0), cy);
      x1 = AddCarry(static_cast<Limb>(low >> kLimbBits), static_cast<Limb>(t0 >> kLimbBits), cy);
      x2 = static_cast<Limb>(t1 >> kLimbBits) + cy;
      cy = 0;
      x1 = AddCarry(x1, static_cast<Limb>(t1), cy);
      x2 += cy;
    }
    unsigned char cy = 0;
    r[j] = AddCarry(x0, c0, cy);
    c0 = AddCarry(x1, c1, cy);
    c1 = x2 + cy;
  }
  assert(c0 == 0 && c1 == 0);
}

void Product(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b, bool square) {
  const size_t terms = a.size() + b.size() - 1;
  assert(r.size() == terms + 1 && r.size() <= kNttMaxProductLimbs);
  const size_t n = std::bit_ceil(terms);
  std::vector<Limb> res[3];
  for (int i = 0; i < 3; ++i) res[i] = Convolve(a, b, square, n, terms, kPrimes[i]);
  Join(r, res);
}

}  // namespace

void MulNtt(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  assert(a.size() >= b.size() && !b.empty() && r.size() == a.size() + b.size());
  Product(r, a, b, false);
}

void SqrNtt(std::span<Limb> r, std::span<const Limb> a) {
  assert(!a.empty() && r.size() == 2 * a.size());
  Product(r, a, a, true);
}

}  // namespace bigarith::kernels::mul_detail
