#include "numerion/kernels/mul1.h"

#include "numerion/kernels/rows.h"

#if defined(NUMERION_X86_64)
#include "numerion/kernels/x86_64/cpu.h"
#include "numerion/kernels/x86_64/mul1_rounds.h"
#endif

namespace bigarith::kernels {

namespace mul1_detail {

Limb Mul1Portable(Limb* r, const Limb* a, size_t n, Limb m, Limb carry) {
  return MulRow(r, a, n, m, carry);
}

Limb AddMul1Portable(Limb* r, const Limb* a, size_t n, Limb m) {
  return AddMulRow(r, a, n, m);
}

Limb SubMul1Portable(Limb* r, const Limb* a, size_t n, Limb m) {
  return SubMulRow(r, a, n, m);
}

#if defined(NUMERION_X86_64)

bool HaveMulx() {
  return x86_64::HaveMulx();
}

using x86_64::AddMul1Rounds;
using x86_64::Mul1Rounds;
using x86_64::SubMul1Rounds;

Limb Mul1Mulx(Limb* r, const Limb* a, size_t n, Limb m, Limb carry) {
  const size_t rounds = n / 4;
  if (rounds != 0) carry = Mul1Rounds(r, a, rounds, m, carry);
  return Mul1Portable(r + 4 * rounds, a + 4 * rounds, n % 4, m, carry);
}

Limb AddMul1Mulx(Limb* r, const Limb* a, size_t n, Limb m) {
  const size_t rounds = n / 4;
  const Limb carry = rounds == 0 ? 0 : AddMul1Rounds(r, a, rounds, m);
  return AddMulRow(r + 4 * rounds, a + 4 * rounds, n % 4, m, carry);
}

Limb SubMul1Mulx(Limb* r, const Limb* a, size_t n, Limb m) {
  const size_t rounds = n / 4;
  const Limb borrow = rounds == 0 ? 0 : SubMul1Rounds(r, a, rounds, m);
  return SubMulRow(r + 4 * rounds, a + 4 * rounds, n % 4, m, borrow);
}

#else

bool HaveMulx() {
  return false;
}
Limb Mul1Mulx(Limb* r, const Limb* a, size_t n, Limb m, Limb carry) {
  return Mul1Portable(r, a, n, m, carry);
}
Limb AddMul1Mulx(Limb* r, const Limb* a, size_t n, Limb m) {
  return AddMul1Portable(r, a, n, m);
}
Limb SubMul1Mulx(Limb* r, const Limb* a, size_t n, Limb m) {
  return SubMul1Portable(r, a, n, m);
}

#endif

}  // namespace mul1_detail

Limb Mul1(std::span<Limb> r, std::span<const Limb> a, Limb m, Limb carry) {
  assert(r.size() == a.size());
  if (mul1_detail::HaveMulx()) return mul1_detail::Mul1Mulx(r.data(), a.data(), a.size(), m, carry);
  return mul1_detail::Mul1Portable(r.data(), a.data(), a.size(), m, carry);
}

Limb AddMul1(std::span<Limb> r, std::span<const Limb> a, Limb m) {
  assert(r.size() == a.size());
  if (mul1_detail::HaveMulx()) return mul1_detail::AddMul1Mulx(r.data(), a.data(), a.size(), m);
  return mul1_detail::AddMul1Portable(r.data(), a.data(), a.size(), m);
}

Limb SubMul1(std::span<Limb> r, std::span<const Limb> a, Limb m) {
  assert(r.size() == a.size());
  if (mul1_detail::HaveMulx()) return mul1_detail::SubMul1Mulx(r.data(), a.data(), a.size(), m);
  return mul1_detail::SubMul1Portable(r.data(), a.data(), a.size(), m);
}

}  // namespace bigarith::kernels
