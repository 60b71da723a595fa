// Exact product by number-theoretic transforms: the operands are cut into pieces of up to 92
// bits, the cyclic convolution of the pieces is computed modulo three primes below 2^62 with
// 2^45 dividing p - 1, and the Chinese remainder theorem gives each coefficient exactly (the
// piece width keeps it below the primes' product of about 2^186).
//
// Products by the fixed roots use Shoup's precomputed quotients (x w mod p from one high and two
// low products); the transforms keep their values lazily in [0, 2p), which p < 2^62 allows.
// The pointwise products of two variables use Montgomery reduction.
#include <algorithm>
#include <bit>
#include <vector>

#include "numerion/kernels/add.h"
#include "numerion/kernels/mul_internal.h"
#include "numerion/kernels/mul_thresholds.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace bigarith::kernels::mul_detail {

namespace {

constexpr int kMaxLog = 45;  // 2^45 divides p - 1 for each prime

constexpr Limb Hi(DLimb x) {
  return static_cast<Limb>(x >> kLimbBits);
}

constexpr Limb MulModSlow(Limb a, Limb b, Limb p) {
  return static_cast<Limb>(static_cast<DLimb>(a) * b % p);
}

constexpr Limb PowModSlow(Limb x, uint64_t e, Limb p) {
  Limb y = 1;
  for (; e != 0; e >>= 1) {
    if (e & 1) y = MulModSlow(y, x, p);
    x = MulModSlow(x, x, p);
  }
  return y;
}

// A constant multiplier w < p with its Shoup quotient floor(w 2^64 / p).
struct Factor {
  Limb w;
  Limb ws;
};

constexpr Factor MakeFactor(Limb w, Limb p) {
  return {w, static_cast<Limb>((static_cast<DLimb>(w) << kLimbBits) / p)};
}

// x w mod p, in [0, 2p), for any x.
inline Limb MulShoup(Limb x, Factor f, Limb p) {
  const Limb q = Hi(static_cast<DLimb>(x) * f.ws);
  return x * f.w - q * p;
}

struct Prime {
  Limb p;
  Limb nonresidue;  // its power (p - 1) / 2^45 has order exactly 2^45
  Limb pinv;        // p^-1 mod 2^64, for Montgomery reduction

  constexpr Prime(Limb prime, Limb z) : p(prime), nonresidue(z), pinv(prime) {
    for (int i = 0; i < 5; ++i) pinv *= 2 - p * pinv;  // Newton: doubles the right bits
  }

  // t 2^-64 mod p in [0, p), for t < p 2^64.
  Limb Redc(DLimb t) const {
    const Limb m = static_cast<Limb>(t) * pinv;
    const Limb hi = Hi(t);
    const Limb mp = Hi(static_cast<DLimb>(m) * p);
    const Limb d = hi - mp;
    return hi < mp ? d + p : d;
  }
};

// Ascending, so a residue modulo one prime is already reduced modulo the next.
constexpr Prime kPrimes[3] = {
    {0x3ff8a00000000001ULL, 5},
    {0x3ffac00000000001ULL, 3},
    {0x3fffc00000000001ULL, 7},
};

// Roots for transforms of up to n points: at [len + j] the power j of the primitive root of order
// 2 len, for len = 1, 2, 4, ... n / 2. A table serves every smaller transform too.
void BuildRoots(std::vector<Factor>& t, size_t n, const Prime& pr) {
  const Limb p = pr.p;
  t.resize(std::max<size_t>(n, 2));
  const size_t half = n / 2;
  if (half == 0) return;
  const int log = std::countr_zero(n);
  const Limb g = PowModSlow(pr.nonresidue, (p - 1) >> kMaxLog, p);  // order 2^45
  const Factor w = MakeFactor(PowModSlow(g, uint64_t{1} << (kMaxLog - log), p), p);
  Limb x = 1;
  for (size_t j = 0; j < half; ++j) {
    t[half + j] = MakeFactor(x, p);
    x = MulShoup(x, w, p);
    if (x >= p) x -= p;
  }
  for (size_t len = half / 2; len >= 1; len /= 2) {
    for (size_t j = 0; j < len; ++j) t[len + j] = t[2 * len + 2 * j];
  }
}

// Transforms recur at similar lengths, so each thread keeps the roots for the longest one so far
// (up to a bound on the memory this holds).
constexpr size_t kCachedRoots = size_t{1} << 18;

const Factor* Roots(int prime, size_t n, std::vector<Factor>& own) {
  thread_local std::vector<Factor> cache[3];
  if (n > kCachedRoots) {
    BuildRoots(own, n, kPrimes[prime]);
    return own.data();
  }
  std::vector<Factor>& c = cache[prime];
  if (c.size() < n) BuildRoots(c, std::max(n, size_t{1} << 10), kPrimes[prime]);
  return c.data();
}

// Branch-free: the comparisons go either way at random.
inline Limb Reduce2p(Limb x, Limb p2) {
  return x - (p2 & (Limb{0} - static_cast<Limb>(x >= p2)));
}

// Decimation in frequency: natural order in, bit-reversed order out; values in [0, 2p). Two
// levels per pass over the data (radix 4) where it can, so each element is loaded half as often.
void Forward(Limb* f, size_t n, const Factor* roots, Limb p) {
  const Limb p2 = 2 * p;
  size_t len = n / 2;
  for (; len >= 2; len /= 4) {
    // Levels len and q = len / 2: roots of order 4q (W) and 2q (V = W^2).
    const size_t q = len / 2;
    const Factor* w = roots + len;
    const Factor* v = roots + q;
    for (size_t s = 0; s < n; s += 2 * len) {
      Limb* x = f + s;
      for (size_t j = 0; j < q; ++j) {
        const Limb x0 = x[j], x1 = x[j + q], x2 = x[j + 2 * q], x3 = x[j + 3 * q];
        const Limb a0 = Reduce2p(x0 + x2, p2), a1 = Reduce2p(x1 + x3, p2);
        const Limb a2 = MulShoup(x0 - x2 + p2, w[j], p);
        const Limb a3 = MulShoup(x1 - x3 + p2, w[j + q], p);
        x[j] = Reduce2p(a0 + a1, p2);
        x[j + q] = MulShoup(a0 - a1 + p2, v[j], p);
        x[j + 2 * q] = Reduce2p(a2 + a3, p2);
        x[j + 3 * q] = MulShoup(a2 - a3 + p2, v[j], p);
      }
    }
  }
  if (len == 1) {
    for (size_t s = 0; s < n; s += 2) {
      const Limb u = f[s], v = f[s + 1];
      f[s] = Reduce2p(u + v, p2);
      f[s + 1] = Reduce2p(u - v + p2, p2);
    }
  }
}

// Decimation in time with the forward roots: bit-reversed order in, natural order out. That is
// the transform itself, not its inverse; the inverse at t is this at -t mod n, so the caller
// reads the result backwards and needs no table of inverse roots.
void Backward(Limb* f, size_t n, const Factor* roots, Limb p) {
  const Limb p2 = 2 * p;
  size_t q = 1;
  if (std::countr_zero(n) % 2 == 1) {
    // An odd number of levels: the first alone.
    for (size_t s = 0; s < n; s += 2) {
      const Limb u = f[s], v = f[s + 1];
      f[s] = Reduce2p(u + v, p2);
      f[s + 1] = Reduce2p(u - v + p2, p2);
    }
    q = 2;
  }
  for (; 2 * q <= n / 2; q *= 4) {
    // Levels q and 2q: roots of order 2q (V) and 4q (W).
    const size_t len = 2 * q;
    const Factor* w = roots + len;
    const Factor* v = roots + q;
    for (size_t s = 0; s < n; s += 2 * len) {
      Limb* x = f + s;
      for (size_t j = 0; j < q; ++j) {
        const Limb x0 = x[j], x1 = x[j + q], x2 = x[j + 2 * q], x3 = x[j + 3 * q];
        const Limb t1 = MulShoup(x1, v[j], p), t3 = MulShoup(x3, v[j], p);
        const Limb b0 = Reduce2p(x0 + t1, p2), b1 = Reduce2p(x0 - t1 + p2, p2);
        const Limb b2 = Reduce2p(x2 + t3, p2), b3 = Reduce2p(x2 - t3 + p2, p2);
        const Limb u2 = MulShoup(b2, w[j], p);
        const Limb u3 = MulShoup(b3, w[j + q], p);
        x[j] = Reduce2p(b0 + u2, p2);
        x[j + 2 * q] = Reduce2p(b0 - u2 + p2, p2);
        x[j + q] = Reduce2p(b1 + u3, p2);
        x[j + 3 * q] = Reduce2p(b1 - u3 + p2, p2);
      }
    }
  }
}

// How the operands become coefficients: pieces of `bits` bits (up to 92, so a piece spans at most
// three limbs), as wide as the primes allow. A coefficient of the product is a sum of at most
// pieces_b products of two pieces, so 2 bits + log2 pieces_b <= 185 keeps it below the primes'
// product; wide pieces often halve the transform length. A much longer a goes through in
// chunks of `chunk` pieces, each convolved with the one transform of b.
struct Plan {
  size_t n;
  int log;
  int bits;
  size_t pieces_a, pieces_b;
  size_t chunk;
};

constexpr int kMaxPieceBits = 92;

size_t Pieces(size_t limbs, int bits) {
  return (limbs * kLimbBits + static_cast<size_t>(bits) - 1) / static_cast<size_t>(bits);
}

// The cheapest plan, counting point-levels of all transforms: two per chunk of a (there and
// back) and one for b, or two for a square.
Plan Choose(size_t na, size_t nb, bool square) {
  Plan best{};
  size_t best_cost = ~size_t{0};
  for (int log = 0; log <= kMaxLog; ++log) {
    const size_t n = size_t{1} << log;
    const size_t pb0 = Pieces(nb, std::min(kMaxPieceBits, (185 - log) / 2));
    if (pb0 > n) continue;
    // pb0 < 2^log, so this width is at least the first guess and needs no more pieces of b.
    const int bits = std::min(kMaxPieceBits, (185 - static_cast<int>(std::bit_width(pb0))) / 2);
    const size_t pa = Pieces(na, bits), pb = Pieces(nb, bits);
    size_t chunk = pa, transforms = 2;
    if (square) {
      if (2 * pa - 1 > n) continue;
    } else {
      chunk = std::min(pa, n - pb + 1);
      transforms = 2 * ((pa + chunk - 1) / chunk) + 1;
    }
    // The passes that load, multiply and add up the points count as a few levels more.
    const size_t cost = transforms * n * static_cast<size_t>(log + 4);
    if (cost < best_cost) {
      best_cost = cost;
      best = {n, log, bits, pa, pb, chunk};
    }
    if (n >= 2 * (pa + pb)) break;  // longer transforms only cost more
  }
  assert(best.n != 0);
  return best;
}

// Pieces first .. first + count of a as coefficients, times 2^-64 (the scaling takes it back
// out), zero padded to n.
void Load(std::vector<Limb>& f, size_t n, std::span<const Limb> a, int bits, size_t first,
          size_t count, const Prime& pr) {
  f.resize(n);
  const auto limb = [&](size_t i) { return i < a.size() ? a[i] : 0; };
  const DLimb mask = (static_cast<DLimb>(1) << bits) - 1;
  for (size_t j = 0; j < count; ++j) {
    const size_t s = (first + j) * static_cast<size_t>(bits);
    const size_t l = s / kLimbBits;
    const int off = static_cast<int>(s % kLimbBits);
    DLimb v = ((static_cast<DLimb>(limb(l + 1)) << kLimbBits) | limb(l)) >> off;
    if (off + bits > 2 * kLimbBits) v |= static_cast<DLimb>(limb(l + 2)) << (2 * kLimbBits - off);
    f[j] = pr.Redc(v & mask);  // below 2^92 < p 2^64
  }
  std::fill(f.begin() + static_cast<std::ptrdiff_t>(count), f.end(), 0);
}

// The linear convolution of the pieces modulo one prime, in [0, p).
std::vector<Limb> Convolve(std::span<const Limb> a, std::span<const Limb> b, bool square,
                           const Plan& plan, int prime) {
  const Prime& pr = kPrimes[prime];
  const Limb p = pr.p;
  const size_t n = plan.n;
  std::vector<Factor> own;
  const Factor* roots = Roots(prime, n, own);
  // Loading and the Montgomery product leave 2^-192; the scale takes it out with the 1/n.
  const Limb r1 = static_cast<Limb>((static_cast<DLimb>(1) << kLimbBits) % p);
  // p = c 2^45 + 1, so 2^-k = -c 2^(45 - k) mod p.
  const Limb n_inv = p - ((p - 1) >> plan.log);
  const Limb r3 = MulModSlow(MulModSlow(r1, r1, p), r1, p);
  const Factor scale = MakeFactor(MulModSlow(r3, n_inv, p), p);

  std::vector<Limb> fa, fb;
  if (!square) {
    Load(fb, n, b, plan.bits, 0, plan.pieces_b, pr);
    Forward(fb.data(), n, roots, p);
  }
  const size_t pb = square ? plan.pieces_a : plan.pieces_b;
  std::vector<Limb> out(plan.pieces_a + pb - 1, 0);
  for (size_t first = 0; first < plan.pieces_a; first += plan.chunk) {
    const size_t count = std::min(plan.chunk, plan.pieces_a - first);
    Load(fa, n, a, plan.bits, first, count, pr);
    Forward(fa.data(), n, roots, p);
    const std::vector<Limb>& other = square ? fa : fb;
    for (size_t j = 0; j < n; ++j) {
      fa[j] = MulShoup(pr.Redc(static_cast<DLimb>(fa[j]) * other[j]), scale, p);
    }
    Backward(fa.data(), n, roots, p);
    // Chunks overlap by pb - 1 terms; sums modulo p are all the joining needs.
    Limb* o = out.data() + first;
    for (size_t t = 0; t < count + pb - 1; ++t) {
      const Limb ft = fa[(n - t) & (n - 1)];
      const Limb x = ft >= p ? ft - p : ft;
      const Limb y = o[t] + x;
      o[t] = y >= p ? y - p : y;
    }
  }
  return out;
}

inline Limb SubMod(Limb a, Limb b, Limb p) {
  return a >= b ? a - b : a - b + p;
}

inline Limb MulMod(Limb x, Factor f, Limb p) {
  const Limb y = MulShoup(x, f, p);
  return y >= p ? y - p : y;
}

// Joins the residues of each coefficient (Garner's method) and adds it into r at its bit offset.
void Join(std::span<Limb> r, const std::vector<Limb>* res, int bits) {
  constexpr Limb p0 = kPrimes[0].p, p1 = kPrimes[1].p, p2 = kPrimes[2].p;
  constexpr Factor inv01 = MakeFactor(PowModSlow(p0, p1 - 2, p1), p1);  // p0^-1 mod p1
  constexpr Factor p0_2 = MakeFactor(p0, p2);                           // p0 mod p2
  constexpr Factor inv012 = MakeFactor(PowModSlow(MulModSlow(p0, p1, p2), p2 - 2, p2), p2);
  constexpr DLimb p01 = static_cast<DLimb>(p0) * p1;
  constexpr Limb p01_lo = static_cast<Limb>(p01), p01_hi = Hi(p01);

  std::fill(r.begin(), r.end(), 0);
  const size_t terms = res[0].size();
  for (size_t j = 0; j < terms; ++j) {
    const Limb v0 = res[0][j];
    const Limb v1 = MulMod(SubMod(res[1][j], v0, p1), inv01, p1);
    const Limb s = SubMod(SubMod(res[2][j], v0, p2), MulMod(v1, p0_2, p2), p2);
    const Limb v2 = MulMod(s, inv012, p2);
    // x = v0 + v1 p0 + v2 p0 p1, below 2^186.
    const DLimb low = static_cast<DLimb>(v1) * p0 + v0;
    const DLimb t0 = static_cast<DLimb>(v2) * p01_lo;
    const DLimb t1 = static_cast<DLimb>(v2) * p01_hi;
    unsigned char cy = 0;
    const Limb x0 = AddCarry(static_cast<Limb>(low), static_cast<Limb>(t0), cy);
    Limb x1 = AddCarry(Hi(low), Hi(t0), cy);
    Limb x2 = Hi(t1) + cy;
    cy = 0;
    x1 = AddCarry(x1, static_cast<Limb>(t1), cy);
    x2 += cy;
    // x shifted to its bit offset, four limbs.
    const size_t at = j * static_cast<size_t>(bits);
    const size_t l = at / kLimbBits;
    const int off = static_cast<int>(at % kLimbBits);
    Limb y[4] = {x0, x1, x2, 0};
    if (off != 0) {
      y[3] = x2 >> (kLimbBits - off);
      y[2] = (x2 << off) | (x1 >> (kLimbBits - off));
      y[1] = (x1 << off) | (x0 >> (kLimbBits - off));
      y[0] = x0 << off;
    }
    cy = 0;
    size_t i = 0;
    for (; i < 4 && l + i < r.size(); ++i) r[l + i] = AddCarry(r[l + i], y[i], cy);
    for (; i < 4; ++i) assert(y[i] == 0);
    for (size_t k = l + 4; cy != 0 && k < r.size(); ++k) {
      r[k] = AddCarry(r[k], 0, cy);
    }
    assert(cy == 0);
  }
}

void Product(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b, bool square) {
  assert(r.size() == a.size() + b.size() && r.size() <= kNttMaxProductLimbs);
  const Plan plan = Choose(a.size(), b.size(), square);
  std::vector<Limb> res[3];
  for (int i = 0; i < 3; ++i) res[i] = Convolve(a, b, square, plan, i);
  Join(r, res, plan.bits);
}

// Transform length and piece width of a wrap-around product of n limbs: 2^log pieces of bits
// bits span exactly n limbs, and a cyclic coefficient sums up to 2^log products of two pieces.
struct WrapPlan {
  int log;
  int bits;
};

int WrapBits(int log) {
  return std::min(kMaxPieceBits, (185 - log) / 2);
}

// The shortest transform whose pieces cover min_limbs, with the narrowest pieces that do.
WrapPlan ChooseWrap(size_t min_limbs) {
  for (int log = 6; log <= kMaxLog; ++log) {  // 2^6 pieces of any width fill whole limbs
    const size_t n = size_t{1} << log;
    const size_t bits = (min_limbs * kLimbBits + n - 1) / n;
    if (bits <= static_cast<size_t>(WrapBits(log))) return {log, static_cast<int>(bits)};
  }
  assert(false);
  return {};
}

// The cyclic convolution of the 2^log pieces of a and b modulo one prime, in [0, p).
std::vector<Limb> ConvolveCyclic(std::span<const Limb> a, std::span<const Limb> b,
                                 const WrapPlan& plan, int prime) {
  const Prime& pr = kPrimes[prime];
  const Limb p = pr.p;
  const size_t n = size_t{1} << plan.log;
  std::vector<Factor> own;
  const Factor* roots = Roots(prime, n, own);
  const Limb r1 = static_cast<Limb>((static_cast<DLimb>(1) << kLimbBits) % p);
  const Limb n_inv = p - ((p - 1) >> plan.log);
  const Limb r3 = MulModSlow(MulModSlow(r1, r1, p), r1, p);
  const Factor scale = MakeFactor(MulModSlow(r3, n_inv, p), p);
  std::vector<Limb> fa, fb;
  Load(fa, n, a, plan.bits, 0, Pieces(a.size(), plan.bits), pr);
  Load(fb, n, b, plan.bits, 0, Pieces(b.size(), plan.bits), pr);
  Forward(fa.data(), n, roots, p);
  Forward(fb.data(), n, roots, p);
  for (size_t j = 0; j < n; ++j) {
    fa[j] = MulShoup(pr.Redc(static_cast<DLimb>(fa[j]) * fb[j]), scale, p);
  }
  Backward(fa.data(), n, roots, p);
  std::vector<Limb> out(n);
  for (size_t t = 0; t < n; ++t) {
    const Limb ft = fa[(n - t) & (n - 1)];
    out[t] = ft >= p ? ft - p : ft;
  }
  return out;
}

}  // namespace

size_t NttWrapLength(size_t min_limbs) {
  const WrapPlan plan = ChooseWrap(std::max<size_t>(min_limbs, 1));
  return (size_t{1} << plan.log) * static_cast<size_t>(plan.bits) / kLimbBits;
}

void MulNttWrap(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  const size_t n = r.size();
  const WrapPlan plan = ChooseWrap(n);
  assert(n >= 4 && NttWrapLength(n) == n && a.size() <= n && b.size() <= n);
  std::vector<Limb> res[3];
  for (int i = 0; i < 3; ++i) res[i] = ConvolveCyclic(a, b, plan, i);
  // The coefficients at their offsets reach at most three limbs past B^N; those wrap round.
  std::vector<Limb> full(n + 4);
  Join(full, res, plan.bits);
  std::copy_n(full.begin(), n, r.begin());
  Limb carry = AddN(r, r, std::span<const Limb>(full).subspan(n, 4));
  while (carry != 0) carry = Add1(r, carry);  // B^N = 1, and the carry is at most 1
}

void MulNtt(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  assert(a.size() >= b.size() && !b.empty() && r.size() == a.size() + b.size());
  Product(r, a, b, false);
}

void SqrNtt(std::span<Limb> r, std::span<const Limb> a) {
  assert(!a.empty() && r.size() == 2 * a.size());
  Product(r, a, a, true);
}

}  // namespace bigarith::kernels::mul_detail
