// Karatsuba: with a = a1 X + a0 and b = b1 X + b0,
//   a b = a1 b1 X^2 + (a0 b0 + a1 b1 - (a0 - a1)(b0 - b1)) X + a0 b0,
// three half-size products instead of four. The differences are taken as magnitudes with a sign
// so every value stays a natural number.
#include <algorithm>

#include "numerion/kernels/add.h"
#include "numerion/kernels/mul_internal.h"
#include "numerion/kernels/sub.h"

namespace bigarith::kernels::mul_detail {

namespace {

// d := |x0 - x1| over x0.size() limbs, x1 no longer than x0; true when x0 < x1.
bool AbsDiff(std::span<Limb> d, std::span<const Limb> x0, std::span<const Limb> x1) {
  assert(d.size() == x0.size() && x1.size() <= x0.size());
  if (Compare(x0, x1) >= 0) {
    SubN(d, x0, x1);
    return false;
  }
  // x0 < x1, so x0 fits in x1's length.
  const size_t m = x1.size();
  SubN(d.first(m), x1, x0.first(m));
  std::fill(d.begin() + static_cast<std::ptrdiff_t>(m), d.end(), 0);
  return true;
}

// The five carries of the combined pass below, 0 or 1 each (only bit 0 counts).
struct Carries {
  Limb h = 0, q1 = 0, q2 = 0, m1 = 0, m2 = 0;
};

// For i in [from, to): H = q1 + q2, q1 := H + low -/+ vlo and q2 := H + hi -/+ vhi, where hi is
// above[i] below `have` and zero from there on; every sum with its own carry in c.
template <bool add_vm>
void CombineStepsPortable(Limb* q1, Limb* q2, const Limb* low, const Limb* above, size_t have,
                          const Limb* vlo, const Limb* vhi, size_t from, size_t to, Carries& c) {
  auto ch = static_cast<unsigned char>(c.h & 1), c1 = static_cast<unsigned char>(c.q1 & 1),
       c2 = static_cast<unsigned char>(c.q2 & 1), m1 = static_cast<unsigned char>(c.m1 & 1),
       m2 = static_cast<unsigned char>(c.m2 & 1);
  for (size_t i = from; i < to; ++i) {
    const Limb h = AddCarry(q1[i], q2[i], ch);
    const Limb t1 = AddCarry(h, low[i], c1);
    const Limb t2 = AddCarry(h, i < have ? above[i] : 0, c2);
    q1[i] = add_vm ? AddCarry(t1, vlo[i], m1) : SubBorrow(t1, vlo[i], m1);
    q2[i] = add_vm ? AddCarry(t2, vhi[i], m2) : SubBorrow(t2, vhi[i], m2);
  }
  c = {ch, c1, c2, m1, m2};
}

#if defined(NUMERION_X86_64)
// The same for i in [0, n), n >= 1, every index below `have`: the compiler spills the five
// carries through memory, so the pass keeps them in registers itself (bt restores one into the
// flags, setc saves it back).
#define NUMERION_COMBINE_PASS(OP)                                                                  \
  asm("1:\n\t"                                                                                     \
      "mov (%[q1],%[i],8), %[h]\n\t"                                                               \
      "bt $0, %[ch]\n\t"                                                                           \
      "adc (%[q2],%[i],8), %[h]\n\t"                                                               \
      "setc %b[ch]\n\t"                                                                            \
      "mov %[h], %[t]\n\t"                                                                         \
      "bt $0, %[c1]\n\t"                                                                           \
      "adc (%[low],%[i],8), %[t]\n\t"                                                              \
      "setc %b[c1]\n\t"                                                                            \
      "bt $0, %[c2]\n\t"                                                                           \
      "adc (%[hi],%[i],8), %[h]\n\t"                                                               \
      "setc %b[c2]\n\t"                                                                            \
      "bt $0, %[m1]\n\t" OP                                                                        \
      " (%[vlo],%[i],8), %[t]\n\t"                                                                 \
      "setc %b[m1]\n\t"                                                                            \
      "mov %[t], (%[q1],%[i],8)\n\t"                                                               \
      "bt $0, %[m2]\n\t" OP                                                                        \
      " (%[vhi],%[i],8), %[h]\n\t"                                                                 \
      "setc %b[m2]\n\t"                                                                            \
      "mov %[h], (%[q2],%[i],8)\n\t"                                                               \
      "inc %[i]\n\t"                                                                               \
      "jnz 1b"                                                                                     \
      : [i] "+r"(i), [h] "=&r"(h), [t] "=&r"(t), [ch] "+q"(c.h), [c1] "+q"(c.q1), [c2] "+q"(c.q2), \
        [m1] "+q"(c.m1), [m2] "+q"(c.m2)                                                           \
      : [q1] "r"(q1 + n), [q2] "r"(q2 + n), [low] "r"(low + n), [hi] "r"(above + n),               \
        [vlo] "r"(vlo + n), [vhi] "r"(vhi + n)                                                     \
      : "cc", "memory")

template <bool add_vm>
void CombineSteps(Limb* q1, Limb* q2, const Limb* low, const Limb* above, const Limb* vlo,
                  const Limb* vhi, size_t n, Carries& c) {
  auto i = -static_cast<int64_t>(n);
  Limb h, t;
  if constexpr (add_vm) {
    NUMERION_COMBINE_PASS("adc");
  } else {
    NUMERION_COMBINE_PASS("sbb");
  }
}
#undef NUMERION_COMBINE_PASS
#endif

// r holds v0 = x0 * y0 in its low 2k limbs and vinf = x1 * y1 above; vm = |x0 - x1| |y0 - y1|.
// Adds the middle term (v0 + vinf -/+ vm) X at X = 2^(64 k) in place. With v0 = L0 + H0 X and
// vinf = L1 + H1 X, the sum H = H0 + L1 serves both middle quarters:
//   r[k, 2k) = H + L0 -/+ vm_lo and r[2k, 3k) = H + H1 -/+ vm_hi,
// all five sums in one pass: the deep levels' spans are short, and five calls cost about as
// much as the work. The carries left over go in at 2k and 3k.
template <bool add_vm>
void CombineFused(std::span<Limb> r, size_t k, std::span<const Limb> vm) {
  Limb* const q1 = r.data() + k;
  Limb* const q2 = r.data() + 2 * k;
  const Limb* const above = r.data() + 3 * k;  // H1, read only; empty when vinf has k limbs
  const size_t have = std::min(k, r.size() - 3 * k);
  Carries c;
  size_t done = 0;
#if defined(NUMERION_X86_64)
  if (have > 0) CombineSteps<add_vm>(q1, q2, r.data(), above, vm.data(), vm.data() + k, have, c);
  done = have;
#endif
  CombineStepsPortable<add_vm>(q1, q2, r.data(), above, have, vm.data(), vm.data() + k, done, k, c);
  // H's carry lies above both copies of it. Sums may wrap past the top of r on the way; the
  // result fits, so arithmetic modulo B^r.size() ends exact.
  const std::span<Limb> from2k = r.subspan(2 * k), from3k = r.subspan(3 * k);
  [[maybe_unused]] Limb top = Add1(from2k, (c.h & 1) + (c.q1 & 1));
  top += Add1(from3k, (c.h & 1) + (c.q2 & 1));
  if constexpr (add_vm) {
    top += Add1(from2k, c.m1 & 1);
    top += Add1(from3k, c.m2 & 1);
  } else {
    top -= Sub1(from2k, c.m1 & 1);
    top -= Sub1(from3k, c.m2 & 1);
  }
  assert(top == 0);
}

void Combine(std::span<Limb> r, size_t k, std::span<const Limb> vm, bool vm_negative) {
  assert(vm.size() == 2 * k && r.size() >= 3 * k && r.size() <= 4 * k);
  vm_negative ? CombineFused<true>(r, k, vm) : CombineFused<false>(r, k, vm);
}

}  // namespace

void MulKaratsuba(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b,
                  Scratch& ws) {
  const size_t na = a.size();
  [[maybe_unused]] const size_t nb = b.size();
  const size_t k = (na + 1) / 2;
  assert(na >= 2 && na >= nb && nb > k && r.size() == na + nb);
  const std::span<const Limb> a0 = a.first(k), a1 = a.subspan(k);
  const std::span<const Limb> b0 = b.first(k), b1 = b.subspan(k);

  ScratchFrame frame(ws);
  const std::span<Limb> da = ws.Take(k), db = ws.Take(k), vm = ws.Take(2 * k);
  const bool negative = AbsDiff(da, a0, a1) != AbsDiff(db, b0, b1);
  MulBySize(vm, da, db, ws);
  MulBySize(r.first(2 * k), a0, b0, ws);
  MulBySize(r.subspan(2 * k), a1, b1, ws);
  Combine(r, k, vm, negative);
}

void SqrKaratsuba(std::span<Limb> r, std::span<const Limb> a, Scratch& ws) {
  const size_t n = a.size();
  const size_t k = (n + 1) / 2;
  assert(n >= 2 && r.size() == 2 * n);
  const std::span<const Limb> a0 = a.first(k), a1 = a.subspan(k);

  ScratchFrame frame(ws);
  const std::span<Limb> da = ws.Take(k), vm = ws.Take(2 * k);
  AbsDiff(da, a0, a1);
  SqrBySize(vm, da, ws);
  SqrBySize(r.first(2 * k), a0, ws);
  SqrBySize(r.subspan(2 * k), a1, ws);
  Combine(r, k, vm, false);
}

}  // namespace bigarith::kernels::mul_detail
