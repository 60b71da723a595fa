#include "numerion/kernels/mul_basecase.h"

#include <algorithm>
#include <array>
#include <utility>

#if defined(NUMERION_X86_64)
#include "numerion/kernels/x86_64/cpu.h"

// The squares of 3 .. 39 limbs and the products of 3 .. 27 by as many on mulx, adcx and adox
// (x86_64/sqr_fixed.cpp, written by gen_sqr_fixed.py): r[0, 2n) := a a and a b, r apart from a
// and b. The lengths with a routine, from 3, listed once for the declarations and the tables.
// clang-format off
#define KIT_SQR_FIXED_LENGTHS(X) \
  X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) \
  X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31) X(32) X(33) \
  X(34) X(35) X(36) X(37) X(38) X(39)
#define KIT_MUL_FIXED_LENGTHS(X) \
  X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) \
  X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27)
// clang-format on
#define KIT_SQR_FIXED(n) void bigarith_sqr_fixed##n##_mulx(uint64_t* r, const uint64_t* a);
#define KIT_MUL_FIXED(n) \
  void bigarith_mul_fixed##n##_mulx(uint64_t* r, const uint64_t* a, const uint64_t* b);
extern "C" {
KIT_SQR_FIXED_LENGTHS(KIT_SQR_FIXED)
KIT_MUL_FIXED_LENGTHS(KIT_MUL_FIXED)
}
#undef KIT_SQR_FIXED
#undef KIT_MUL_FIXED
#endif

namespace bigarith::kernels::mul_detail {

namespace {

// r[0, 2N) := a b for a and b of N limbs each, a column at a time into a three-limb sum and
// unrolled for N known when compiling: one add-with-carry chain per product and no stores but
// the result's, where rows would reload and store every limb of the row they add into. a(i) and
// b(i) give the factors' limbs, put(k, limb) takes the product's; both fold away once unrolled.
template <size_t N, class GetA, class GetB, class Put>
[[gnu::always_inline]] inline void MulColumns(const GetA& a, const GetB& b, const Put& put) {
  Limb c0 = 0, c1 = 0, c2 = 0;
#pragma GCC unroll 80
  for (size_t k = 0; k < 2 * N - 1; ++k) {
    const size_t lo = k < N ? 0 : k - N + 1, hi = k < N ? k : N - 1;
#pragma GCC unroll 80
    for (size_t i = lo; i <= hi; ++i) AddColumnProduct(a(i), b(k - i), c0, c1, c2);
    put(k, c0);
    c0 = c1;
    c1 = c2;
    c2 = 0;
  }
  put(2 * N - 1, c0);
}

// r[0, 2N) := a a the same way, each product a[i] a[j] with i < j once and doubled in its
// column, so a little over half the multiplications.
template <size_t N, class GetA, class Put>
[[gnu::always_inline]] inline void SqrColumns(const GetA& a, const Put& put) {
  Limb c0 = 0, c1 = 0, c2 = 0;
#pragma GCC unroll 80
  for (size_t k = 0; k < 2 * N - 1; ++k) {
    const size_t lo = k < N ? 0 : k - N + 1, hi = k < N ? k : N - 1;
    const size_t end = std::min(hi + 1, (k + 1) / 2);  // the i with i < k - i
    Limb d0 = 0, d1 = 0, d2 = 0;
#pragma GCC unroll 80
    for (size_t i = lo; i < end; ++i) AddColumnProduct(a(i), a(k - i), d0, d1, d2);
    // The column's off-diagonal sum is below 2^191, so doubling it keeps three limbs.
    unsigned char carry = 0;
    d0 = AddCarry(d0, d0, carry);
    d1 = AddCarry(d1, d1, carry);
    d2 = AddCarry(d2, d2, carry);
    carry = 0;
    c0 = AddCarry(c0, d0, carry);
    c1 = AddCarry(c1, d1, carry);
    c2 = AddCarry(c2, d2, carry);
    if (k % 2 == 0) AddColumnProduct(a(k / 2), a(k / 2), c0, c1, c2);
    put(k, c0);
    c0 = c1;
    c1 = c2;
    c2 = 0;
  }
  put(2 * N - 1, c0);
}

// Limb i of a factor of N limbs held as little-endian bytes: the ones below the top read where
// they lie, the top one given (it may end inside its eight bytes).
template <size_t N>
struct BytesFactor {
  const uint8_t* p;
  Limb top;
  Limb operator()(size_t i) const { return i + 1 < N ? LoadLimb(p + i * kLimbBytes) : top; }
};

// The product's limbs into bytes: all but the top two stored, those two kept for the return.
template <size_t N>
struct BytesProduct {
  uint8_t* r;
  Limb* top;
  void operator()(size_t k, Limb v) const {
    if (k + 2 < 2 * N) {
      StoreLimb(r + k * kLimbBytes, v);
    } else {
      top[k + 2 - 2 * N] = v;
    }
  }
};

template <size_t N>
DLimb MulFixedBytes(uint8_t* r, const uint8_t* a, Limb a_top, const uint8_t* b, Limb b_top) {
  Limb top[2];
  MulColumns<N>(BytesFactor<N>{a, a_top}, BytesFactor<N>{b, b_top}, BytesProduct<N>{r, top});
  return (DLimb{top[1]} << kLimbBits) | top[0];
}

template <size_t N>
DLimb SqrFixedBytes(uint8_t* r, const uint8_t* a, Limb a_top, const uint8_t*, Limb) {
  Limb top[2];
  SqrColumns<N>(BytesFactor<N>{a, a_top}, BytesProduct<N>{r, top});
  return (DLimb{top[1]} << kLimbBits) | top[0];
}

template <size_t... N>
constexpr std::array<FixedBytesRoutine, kFixedBytesMax + 1> FixedBytesTable(
    bool square, std::index_sequence<N...>) {
  return {nullptr, nullptr, nullptr, (square ? &SqrFixedBytes<N + 3> : &MulFixedBytes<N + 3>)...};
}

}  // namespace

const std::array<FixedBytesRoutine, kFixedBytesMax + 1> kMulFixedBytes =
    FixedBytesTable(false, std::make_index_sequence<kFixedBytesMax - 2>());
const std::array<FixedBytesRoutine, kFixedBytesMax + 1> kSqrFixedBytes =
    FixedBytesTable(true, std::make_index_sequence<kFixedBytesMax - 2>());

#if defined(NUMERION_X86_64)
namespace {

using SqrRoutine = void (*)(uint64_t*, const uint64_t*);
using MulRoutine = void (*)(uint64_t*, const uint64_t*, const uint64_t*);
// Indexed by the length, from 3; known when compiling, so each SqrFixed<N> and MulFixed<N> calls
// its routine directly.
#define KIT_SQR_FIXED(n) &bigarith_sqr_fixed##n##_mulx,
#define KIT_MUL_FIXED(n) &bigarith_mul_fixed##n##_mulx,
constexpr SqrRoutine kSqrFixedMulx[] = {KIT_SQR_FIXED_LENGTHS(KIT_SQR_FIXED)};
constexpr MulRoutine kMulFixedMulx[] = {KIT_MUL_FIXED_LENGTHS(KIT_MUL_FIXED)};
#undef KIT_SQR_FIXED
#undef KIT_MUL_FIXED
constexpr size_t kFixedMulxMin = 3;
constexpr size_t kSqrFixedMulxMax = kFixedMulxMin + std::size(kSqrFixedMulx) - 1;
constexpr size_t kMulFixedMulxMax = kFixedMulxMin + std::size(kMulFixedMulx) - 1;

// Asked once here rather than per call; a static constructor that squares before this is set
// gets the portable columns, which give the same limbs.
const bool kHaveMulx = x86_64::HaveMulx();

}  // namespace
#endif

template <size_t N>
void MulFixed(Limb* r, const Limb* a, const Limb* b) {
#if defined(NUMERION_X86_64)
  if constexpr (N >= kFixedMulxMin && N <= kMulFixedMulxMax) {
    if (kHaveMulx) {
      kMulFixedMulx[N - kFixedMulxMin](r, a, b);
      return;
    }
  }
#endif
  MulColumns<N>([a](size_t i) { return a[i]; }, [b](size_t i) { return b[i]; },
                [r](size_t k, Limb v) { r[k] = v; });
}

template <size_t N>
void SqrFixed(Limb* r, const Limb* a) {
#if defined(NUMERION_X86_64)
  if constexpr (N >= kFixedMulxMin && N <= kSqrFixedMulxMax) {
    if (kHaveMulx) {
      kSqrFixedMulx[N - kFixedMulxMin](r, a);
      return;
    }
  }
#endif
  SqrColumns<N>([a](size_t i) { return a[i]; }, [r](size_t k, Limb v) { r[k] = v; });
}
template void MulFixed<3>(Limb*, const Limb*, const Limb*);
template void MulFixed<4>(Limb*, const Limb*, const Limb*);
template void MulFixed<5>(Limb*, const Limb*, const Limb*);
template void MulFixed<6>(Limb*, const Limb*, const Limb*);
template void MulFixed<7>(Limb*, const Limb*, const Limb*);
template void MulFixed<8>(Limb*, const Limb*, const Limb*);
template void MulFixed<9>(Limb*, const Limb*, const Limb*);
template void MulFixed<10>(Limb*, const Limb*, const Limb*);
template void MulFixed<11>(Limb*, const Limb*, const Limb*);
template void MulFixed<12>(Limb*, const Limb*, const Limb*);
template void MulFixed<13>(Limb*, const Limb*, const Limb*);
template void MulFixed<14>(Limb*, const Limb*, const Limb*);
template void MulFixed<15>(Limb*, const Limb*, const Limb*);
template void MulFixed<16>(Limb*, const Limb*, const Limb*);
template void SqrFixed<3>(Limb*, const Limb*);
template void SqrFixed<4>(Limb*, const Limb*);
template void SqrFixed<5>(Limb*, const Limb*);
template void SqrFixed<6>(Limb*, const Limb*);
template void SqrFixed<7>(Limb*, const Limb*);
template void SqrFixed<8>(Limb*, const Limb*);
template void SqrFixed<9>(Limb*, const Limb*);
template void SqrFixed<10>(Limb*, const Limb*);
template void SqrFixed<11>(Limb*, const Limb*);
template void SqrFixed<12>(Limb*, const Limb*);
template void SqrFixed<13>(Limb*, const Limb*);
template void SqrFixed<14>(Limb*, const Limb*);
template void SqrFixed<15>(Limb*, const Limb*);
template void SqrFixed<16>(Limb*, const Limb*);
// Longer ones, up to the Karatsuba thresholds, for the schoolbook (mul_schoolbook.cpp).
template void MulFixed<17>(Limb*, const Limb*, const Limb*);
template void MulFixed<18>(Limb*, const Limb*, const Limb*);
template void MulFixed<19>(Limb*, const Limb*, const Limb*);
template void MulFixed<20>(Limb*, const Limb*, const Limb*);
template void MulFixed<21>(Limb*, const Limb*, const Limb*);
template void MulFixed<22>(Limb*, const Limb*, const Limb*);
template void MulFixed<23>(Limb*, const Limb*, const Limb*);
template void MulFixed<24>(Limb*, const Limb*, const Limb*);
template void MulFixed<25>(Limb*, const Limb*, const Limb*);
template void MulFixed<26>(Limb*, const Limb*, const Limb*);
template void MulFixed<27>(Limb*, const Limb*, const Limb*);
template void SqrFixed<17>(Limb*, const Limb*);
template void SqrFixed<18>(Limb*, const Limb*);
template void SqrFixed<19>(Limb*, const Limb*);
template void SqrFixed<20>(Limb*, const Limb*);
template void SqrFixed<21>(Limb*, const Limb*);
template void SqrFixed<22>(Limb*, const Limb*);
template void SqrFixed<23>(Limb*, const Limb*);
template void SqrFixed<24>(Limb*, const Limb*);
template void SqrFixed<25>(Limb*, const Limb*);
template void SqrFixed<26>(Limb*, const Limb*);
template void SqrFixed<27>(Limb*, const Limb*);
template void SqrFixed<28>(Limb*, const Limb*);
template void SqrFixed<29>(Limb*, const Limb*);
template void SqrFixed<30>(Limb*, const Limb*);
template void SqrFixed<31>(Limb*, const Limb*);
template void SqrFixed<32>(Limb*, const Limb*);
template void SqrFixed<33>(Limb*, const Limb*);
template void SqrFixed<34>(Limb*, const Limb*);
template void SqrFixed<35>(Limb*, const Limb*);
template void SqrFixed<36>(Limb*, const Limb*);
template void SqrFixed<37>(Limb*, const Limb*);
template void SqrFixed<38>(Limb*, const Limb*);
template void SqrFixed<39>(Limb*, const Limb*);

}  // namespace bigarith::kernels::mul_detail
