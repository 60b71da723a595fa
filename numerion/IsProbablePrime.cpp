// The strong-pseudoprime test with random two-byte bases.
#include <algorithm>
#include <bit>
#include <optional>

#include "numerion/BigArith.h"
#include "numerion/BigLimbs.h"
#include "numerion/Utilita.h"
#include "numerion/kernels/montgomery.h"
#include "numerion/kernels/powmod.h"
#include "numerion/kernels/shift.h"
#include "numerion/kernels/sub.h"

using bigarith::Limb;
namespace kernels = bigarith::kernels;

namespace {

// A trial base of two random bytes that is not a multiple of n: such a base would fail a prime,
// so it proves nothing and is drawn again. n >= 2.
std::vector<Limb> DrawBase(std::span<const Limb> n) {
  std::vector<Limb> base(n.size(), 0);
  while (true) {
    BigNum drawn;
    BigAlloc(drawn, 2);
    BigRandomFill(drawn);
    const Limb value = drawn.Digits[0] | (Limb{drawn.Digits[1]} << 8);
    const bool multiple = n.size() == 1 ? value % n[0] == 0 : value == 0;
    if (multiple) continue;
    base[0] = n.size() == 1 ? value % n[0] : value;
    return base;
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
  std::vector<Limb> x(k);
  std::vector<Limb> scratch(2 * k);

  for (int32_t trial = 0; trial < trials; ++trial) {
    const std::vector<Limb> base = DrawBase(modulus);
    if (mont) {
      kernels::PowMod(*mont, x, base, q);
    } else {
      kernels::PowMod(x, base, q, modulus);
    }
    if (Equal(x, one) || Equal(x, minus_one)) continue;
    if (s == 0) return false;
    mont->ToMont(x, x, scratch);
    bool passed = false;
    for (size_t j = 1; j <= s && !passed; ++j) {
      if (Equal(x, one_mont)) return false;
      if (Equal(x, minus_one_mont)) {
        passed = true;
      } else if (j < s) {
        mont->Sqr(x, x, scratch);
      }
    }
    if (!passed) return false;
  }
  return true;
}
