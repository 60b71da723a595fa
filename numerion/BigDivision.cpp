// Division with remainder and decimal output of records.
#include <cerrno>
#include <new>
#include <stdexcept>

#include "numerion/BigArith.h"
#include "numerion/BigLimbs.h"
#include "numerion/kernels/divmod.h"
#include "numerion/kernels/radix.h"
#include "numerion/kernels/radix_fast.h"

using bigarith::Limb;
using bigarith::LoadLimbs;
namespace kernels = bigarith::kernels;

int32_t BigDivMod(BigNum& A, BigNum& B, BigNum& Q, BigNum& R) {
  try {
    BigAlloc(Q, 1);
    BigAlloc(R, 1);
    BigTrim(A);
    BigTrim(B);
    // A never-assigned divisor has no value; treat it as the zero it would print as.
    if (B.Size < 1 || BigIsZero(B)) return 11;
    if (BigLess(A, B)) {
      BigCopy(A, R);
      return 0;
    }
    if (BigEqual(A, B)) {
      Q.Digits[0] = 1;
      return 0;
    }
    const std::vector<Limb> a = LoadLimbs(A);
    const std::vector<Limb> b = LoadLimbs(B);
    std::vector<Limb> q(a.size() - b.size() + 1);
    std::vector<Limb> r(b.size());
    kernels::DivMod(q, r, a, b);
    bigarith::StoreNormalized(q, Q);
    bigarith::StoreNormalized(r, R);
    return 0;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (const std::length_error&) {
    return ENOMEM;
  }
}

std::string BigToDecimal(BigNum& p) {
  if (p.Size < 1) return {};
  // p itself is never touched: its digits are read into limbs, zero bytes on top and all.
  std::vector<Limb> work = LoadLimbs(p);
  if (kernels::NormLength(work) > kernels::kToDecimalFastLimbs) return kernels::ToDecimalFast(work);
  return kernels::ToDecimal(work);
}
