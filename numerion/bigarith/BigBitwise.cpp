// Bytewise Not, And, Or and Xor, done a limb at a time.
#include <algorithm>

#include "numerion/BigArith.h"
#include "numerion/bigarith/BigLimbs.h"
#include "numerion/kernels/bitwise.h"

using bigarith::Limb;
using bigarith::LoadLimbs;
namespace kernels = bigarith::kernels;

namespace {

using LimbOp = void (*)(std::span<Limb>, std::span<const Limb>, std::span<const Limb>);

// Both operands over `limbs` limbs (zero above their bytes), combined by op.
std::vector<Limb> Combine(const BigNum& a, const BigNum& b, size_t limbs, LimbOp op) {
  std::vector<Limb> x = LoadLimbs(a, limbs - kernels::LimbsForBytes(a.Size));
  const std::vector<Limb> y = LoadLimbs(b, limbs - kernels::LimbsForBytes(b.Size));
  op(x, x, y);
  return x;
}

size_t CommonLimbs(const BigNum& a, const BigNum& b) {
  return kernels::LimbsForBytes(static_cast<size_t>(std::max(a.Size, b.Size)));
}

}  // namespace

BigNum BigNot(const BigNum& a) {
  std::vector<Limb> x = LoadLimbs(a);
  kernels::NotN(x, x);
  // Exactly a.Size bytes: complemented zero bytes at the top are kept.
  BigNum result;
  bigarith::StoreBytes(x, static_cast<size_t>(a.Size), result);
  return result;
}

BigNum BigAnd(BigNum& a, BigNum& b) {
  BigNum result;
  bigarith::StoreNormalized(Combine(a, b, CommonLimbs(a, b), kernels::AndN), result);
  BigTrim(a);
  BigTrim(b);
  return result;
}

BigNum BigOr(BigNum& a, BigNum& b) {
  // The result keeps the longer operand's length, so it is normalized only when both were.
  const auto size = static_cast<size_t>(std::max(a.Size, b.Size));
  BigNum result;
  bigarith::StoreBytes(Combine(a, b, CommonLimbs(a, b), kernels::OrN), size, result);
  BigTrim(a);
  BigTrim(b);
  return result;
}

BigNum BigXor(BigNum& a, BigNum& b) {
  BigNum result;
  bigarith::StoreNormalized(Combine(a, b, CommonLimbs(a, b), kernels::XorN), result);
  BigTrim(a);
  BigTrim(b);
  return result;
}
