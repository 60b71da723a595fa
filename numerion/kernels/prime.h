// Probable-prime tests modulo an odd n >= 5 on one Montgomery context: strong probable-prime
// rounds to given bases (Miller and Rabin) and the strong Lucas test with Selfridge's parameters.
// No composite is known that passes both a round to base 2 and the Lucas test.
#pragma once

#include <vector>

#include "numerion/kernels/limb.h"
#include "numerion/kernels/montgomery.h"

namespace bigarith::kernels {

class PrimeTest {
 public:
  // n odd and at least 5, its top limb non-zero. Allocates its tables.
  explicit PrimeTest(std::span<const Limb> n);

  // Whether n is a strong probable prime to base: with n - 1 = q 2^s, q odd, base^q = 1 or
  // base^(q 2^j) = n - 1 for some j < s. Needs 2 <= base <= n - 2 and base.size() == n.size().
  bool StrongBase(std::span<const Limb> base);

  // Whether n passes the strong Lucas test with P = 1 and Q = (1 - D) / 4, D the first of 5, -7,
  // 9, -11, ... with Jacobi symbol (D / n) = -1: with n + 1 = d 2^s, d odd, U_d = 0 or
  // V_(d 2^r) = 0 for some r < s (mod n). False for a square, and when some |D| < n shares a
  // factor with n.
  bool StrongLucas();

 private:
  using Vec = std::vector<Limb>;
  void AddMod(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) const;
  void SubMod(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) const;
  void HalfMod(std::span<Limb> r) const;
  // The chain on U and V for D = 5, with n + 1 = e 2^s.
  bool LucasUnitQ(std::span<const Limb> e, size_t s);
  // a small signed value modulo n, in Montgomery form.
  Vec MontOf(int64_t v);

  Vec n_;
  Montgomery mont_;
  Vec q_;  // n - 1 = q_ 2^s_
  size_t s_;
  Vec one_, minus_one_;  // in Montgomery form
  Vec scratch_;
};

}  // namespace bigarith::kernels
