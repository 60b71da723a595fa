// The strong-pseudoprime test with random two-byte bases.
#include <algorithm>
#include <atomic>
#include <bit>
#include <optional>

#include "numerion/BigArith.h"
#include "numerion/bigarith/BigLimbs.h"
#include "numerion/kernels/montgomery.h"
#include "numerion/kernels/powmod.h"
#include "numerion/kernels/shift.h"
#include "numerion/kernels/sub.h"
#include "numerion/kernels/thread_pool.h"
#include "numerion/kernels/tune.h"

using bigarith::Limb;
namespace kernels = bigarith::kernels;

namespace {

// A trial base of two random bytes that is not a multiple of n: such a base would fail a prime,
// so it proves nothing and is drawn again. n >= 2; the base comes back reduced modulo n.
Limb DrawBase(std::span<const Limb> n) {
  while (true) {
    BigNum drawn;
    BigAlloc(drawn, 2);
    BigRandomFill(drawn);
    const Limb value = drawn.Digits[0] | (Limb{drawn.Digits[1]} << 8);
    const bool multiple = n.size() == 1 ? value % n[0] == 0 : value == 0;
    if (multiple) continue;
    return n.size() == 1 ? value % n[0] : value;
  }
}

bool Equal(std::span<const Limb> a, std::span<const Limb> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

bool IsProbablePrime(const BigNum& n, int32_t trials) {
  if (trials <= 0) return false;
  std::vector<Limb> modulus = bigarith::LoadLimbs(n);
  modulus.resize(kernels::NormLength(modulus));
  const size_t k = modulus.size();
  // Below 2 every base is a multiple; neither 0 nor 1 is prime.
  if (k == 0 || (k == 1 && modulus[0] < 2)) return false;

  // n - 1 = q * 2^s with q odd.
  std::vector<Limb> minus_one(modulus);
  kernels::Sub1(minus_one, 1);
  size_t low = 0;
  while (minus_one[low] == 0) ++low;
  const size_t s = low * 64 + static_cast<size_t>(std::countr_zero(minus_one[low]));
  std::vector<Limb> q(k - s / 64);
  kernels::RShift(q, std::span(minus_one).subspan(s / 64), static_cast<int>(s % 64));

  // An even n has s = 0 and needs no squarings; an odd one squares in Montgomery form.
  std::optional<kernels::Montgomery> mont;
  std::vector<Limb> one_mont;
  std::vector<Limb> minus_one_mont(k);
  if (modulus[0] & 1) {
    mont.emplace(modulus);
    one_mont.assign(mont->one().begin(), mont->one().end());
    kernels::SubN(minus_one_mont, modulus, one_mont);
  }
  std::vector<Limb> one(k, 0);
  one[0] = 1;

  // Long operands: every base drawn first, in order, then the trials side by side. The bases,
  // and so the generator's state afterwards, do not depend on how many threads ran them.
  if (k >= kernels::kPrimeThreadedLimbs && mont && trials > 1) {
    std::vector<Limb> bases(static_cast<size_t>(trials));
    for (Limb& b : bases) b = DrawBase(modulus);
    std::atomic<bool> composite{false};
    kernels::threads::ParallelFor(bases.size(), [&](size_t t) {
      if (composite.load(std::memory_order_relaxed)) return;  // the verdict is known
      std::vector<Limb> y(k), work(2 * k);
      kernels::PowModSmallBaseMont(*mont, y, bases[t], q);
      for (size_t j = 0; j < s; ++j) {
        if (Equal(y, minus_one_mont)) return;
        if (Equal(y, one_mont)) {
          if (j > 0) composite = true;
          return;
        }
        if (j + 1 < s) mont->Sqr(y, y, work);
      }
      composite = true;
    });
    return !composite;
  }

  std::vector<Limb> x(k);
  std::vector<Limb> scratch(2 * k);
  for (int32_t trial = 0; trial < trials; ++trial) {
    const Limb base = DrawBase(modulus);
    if (!mont) {
      std::vector<Limb> wide_base(k, 0);
      wide_base[0] = base;
      kernels::PowMod(x, wide_base, q, modulus);
      if (Equal(x, one) || Equal(x, minus_one)) continue;
      return false;  // s = 0: no squarings
    }
    // The power stays in Montgomery form for the squarings and the comparisons.
    kernels::PowModSmallBaseMont(*mont, x, base, q);
    // x, x^2, ..., x^(2^(s-1)) are examined; the last square is never needed.
    bool passed = false;
    for (size_t j = 0; j < s && !passed; ++j) {
      if (Equal(x, minus_one_mont)) {
        passed = true;
      } else if (Equal(x, one_mont)) {
        // One before the first squaring passes; one reached by squaring proves n composite.
        if (j > 0) return false;
        passed = true;
      } else if (j + 1 < s) {
        mont->Sqr(x, x, scratch);
      }
    }
    if (!passed) return false;
  }
  return true;
}
