// Arithmetic modulo a number: power, inverse, difference and quotient.
#include <cerrno>
#include <new>
#include <stdexcept>

#include "numerion/BigArith.h"
#include "numerion/bigarith/BigLimbs.h"
#include "numerion/kernels/divmod.h"
#include "numerion/kernels/modinv.h"
#include "numerion/kernels/powmod.h"
#include "numerion/kernels/stop.h"

using bigarith::Limb;
using bigarith::LoadLimbs;
using bigarith::SetSmall;
namespace kernels = bigarith::kernels;

namespace {

// The value of num as limbs without zero limbs at the top (empty for zero).
std::vector<Limb> ValueLimbs(const BigNum& num) {
  std::vector<Limb> limbs = LoadLimbs(num);
  limbs.resize(kernels::NormLength(limbs));
  return limbs;
}

bool IsOneValue(std::span<const Limb> a) {
  return a.size() == 1 && a[0] == 1;
}

// a mod m in m.size() limbs, for a normalized m.
std::vector<Limb> Reduced(std::span<const Limb> a, std::span<const Limb> m) {
  std::vector<Limb> r(m.size(), 0);
  if (kernels::Compare(a, m) < 0) {
    std::copy(a.begin(), a.end(), r.begin());
  } else {
    std::vector<Limb> q(a.size() - m.size() + 1);
    kernels::DivMod(q, r, a, m);
  }
  return r;
}

}  // namespace

int32_t BigPowMod(BigNum& A, BigNum& B, BigNum& M, BigNum& D) {
  return bigarith::StatusOf([&]() -> int32_t {
    SetSmall(D, 0);
    // The reduction of A by M normalizes both in place.
    BigTrim(A);
    BigTrim(M);
    const std::vector<Limb> m = ValueLimbs(M);
    if (m.empty()) return kStatusZeroDivisor;
    const std::vector<Limb> exponent = ValueLimbs(B);
    if (exponent.empty()) {
      SetSmall(D, 1);  // left unreduced, also for M = 1
      return kStatusSuccess;
    }
    const std::vector<Limb> base = Reduced(ValueLimbs(A), m);
    std::vector<Limb> result(m.size());
    kernels::PowMod(result, base, exponent, m);
    bigarith::StoreNormalized(result, D);
    return kStatusSuccess;
  });
}

int32_t BigModInverse(BigNum& A, BigNum& M, BigNum& X) {
  return bigarith::StatusOf([&]() -> int32_t {
    SetSmall(X, 1);
    const std::vector<Limb> a = ValueLimbs(A);
    if (IsOneValue(a)) return kStatusSuccess;  // the inverse of 1 is 1 for every M, zero included
    const std::vector<Limb> m = ValueLimbs(M);
    if (a.empty() || m.empty()) return kStatusNoInverse;
    if (IsOneValue(m)) return kStatusSuccess;  // left unreduced: 1 for every non-zero A
    std::vector<Limb> x(m.size());
    if (!kernels::ModInverse(x, a, m)) return kStatusNoInverse;
    bigarith::StoreNormalized(x, X);
    return kStatusSuccess;
  });
}

int32_t BigSubMod(BigNum& A, BigNum& B, BigNum& M, BigNum& D) {
  return bigarith::StatusOf([&]() -> int32_t {
    if (BigIsZero(M)) return kStatusZeroModulus;
    BigNum difference = BigAbsDiff(A, B);
    BigNum q;
    BigNum r;
    // M is not zero, but memory or a stop may still end the division.
    if (const int32_t status = BigDivMod(difference, M, q, r); status != kStatusSuccess) {
      return status;
    }
    if (BigGreater(A, B)) {
      BigCopy(r, D);
    } else if (BigIsZero(r)) {
      SetSmall(D, 0);
    } else {
      BigSub(M, r, D);
    }
    return kStatusSuccess;
  });
}

int32_t BigDivModular(BigNum& A, BigNum& B, BigNum& M, BigNum& D) {
  return bigarith::StatusOf([&]() -> int32_t {
    BigNum inverse;
    int32_t status = BigModInverse(B, M, inverse);
    if (status != kStatusSuccess) return status;
    BigNum product;
    status = BigMul(A, inverse, product);
    if (status != kStatusSuccess) return status;
    BigNum q;
    status = BigDivMod(product, M, q, D);
    return status;
  });
}
