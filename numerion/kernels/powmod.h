// Modular powers by left-to-right sliding-window exponentiation: odd moduli reduce with
// Montgomery multiplication, even ones split into an odd part and a power of two.
#pragma once

#include <vector>

#include "numerion/kernels/limb.h"
#include "numerion/kernels/montgomery.h"

namespace bigarith::kernels {

// r := base^exp mod m, with 0^0 = 1 mod m. Needs m's top limb non-zero, base < m and
// r.size() == base.size() == m.size(); exp may have zero limbs at the top; r may be base.
// Allocates its work space.
void PowMod(std::span<Limb> r, std::span<const Limb> base, std::span<const Limb> exp,
            std::span<const Limb> m);

// The same modulo mont.modulus(), reusing its tables.
void PowMod(const Montgomery& mont, std::span<Limb> r, std::span<const Limb> base,
            std::span<const Limb> exp);

// x := base^exp * R mod n, the power left in mont's form, for a base of one limb. Squares
// bit by bit and multiplies by the bare limb, which costs a few linear passes instead of a
// full product, so small bases (the primality trials') need no window table.
// x.size() == mont.size(); exp may have zero limbs at the top.
void PowModSmallBaseMont(const Montgomery& mont, std::span<Limb> x, Limb base,
                         std::span<const Limb> exp);

// x := x * b mod n for x < n and any one-limb b, in a few linear passes: a value in Montgomery
// form stays in it. Keeps n (not a copy) and its own work space.
class SmallMulMod {
 public:
  explicit SmallMulMod(std::span<const Limb> n);
  void Mul(std::span<Limb> x, Limb b);
  // x := t mod n for t of size() + 1 limbs below 2^64 n; t is overwritten.
  void Reduce(std::span<Limb> x, std::span<Limb> t) const;

 private:
  // The 64 bits that start at the top of n's top limb, from two adjacent limbs.
  Limb Top(Limb hi, Limb lo) const;

  std::span<const Limb> n_;
  std::vector<Limb> t_;
  int shift_;
  Limb top_;
};

}  // namespace bigarith::kernels
