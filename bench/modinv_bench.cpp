// ModInverse beside GMP's mpz_invert on the same operands: a modulus of the given size (a prime
// up to 1,000 digits, above that an odd random one with the operand drawn until it is
// invertible) and a random operand below it.
//   modinv_bench --benchmark_filter='Bits|Digits'   the comparison with GMP
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cmath>
#include <random>
#include <vector>

#include "numerion/kernels/modinv.h"
#include "numerion/testing/gmp_oracle.h"

namespace k = bigarith::kernels;
using Limbs = std::vector<k::Limb>;

namespace {

using numerion_testing::Mpz;

// A modulus of `bits` bits (its top bit set) and an invertible operand below it.
struct Operands {
  explicit Operands(size_t bits) {
    gmp_randstate_t state;
    gmp_randinit_mt(state);
    gmp_randseed_ui(state, bits);
    mpz_urandomb(m.z, state, bits);
    mpz_setbit(m.z, bits - 1);
    if (bits <= 3400) {
      mpz_nextprime(m.z, m.z);
    } else {
      mpz_setbit(m.z, 0);
    }
    Mpz g;
    do {
      mpz_urandomm(a.z, state, m.z);
      mpz_gcd(g.z, a.z, m.z);
    } while (mpz_cmp_ui(g.z, 1) != 0);
    gmp_randclear(state);
    n = mpz_size(m.z);
    ma = m.Get(n);
    aa = a.Get(n);
  }
  Mpz m, a;
  size_t n = 0;
  Limbs ma, aa;
};

size_t BitsForDigits(int64_t digits) {
  return static_cast<size_t>(std::ceil(static_cast<double>(digits) * std::log2(10.0)));
}

template <bool gmp>
void Run(benchmark::State& state, size_t bits) {
  const Operands op(bits);
  Limbs x(op.n);
  Mpz zx;
  for (auto _ : state) {
    if constexpr (gmp) {
      benchmark::DoNotOptimize(mpz_invert(zx.z, op.a.z, op.m.z));
    } else {
      benchmark::DoNotOptimize(k::ModInverse(x, op.aa, op.ma));
    }
  }
  if constexpr (!gmp) {
    mpz_invert(zx.z, op.a.z, op.m.z);
    if (x != zx.Get(op.n)) state.SkipWithError("differs from GMP");
  }
}

template <bool gmp>
void BM_Bits(benchmark::State& state) {
  Run<gmp>(state, static_cast<size_t>(state.range(0)));
}
template <bool gmp>
void BM_Digits(benchmark::State& state) {
  Run<gmp>(state, BitsForDigits(state.range(0)));
}

void BitSizes(benchmark::internal::Benchmark* b) {
  for (int64_t bits : {2048, 4096}) b->Arg(bits);
  b->Unit(benchmark::kMicrosecond);
}
void DigitSizes(benchmark::internal::Benchmark* b) {
  for (int64_t digits : {1'000, 10'000, 100'000, 1'000'000}) b->Arg(digits);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Bits<false>)->Name("Bits/ours")->Apply(BitSizes);
BENCHMARK(BM_Bits<true>)->Name("Bits/gmp")->Apply(BitSizes);
BENCHMARK(BM_Digits<false>)->Name("Digits/ours")->Apply(DigitSizes);
BENCHMARK(BM_Digits<true>)->Name("Digits/gmp")->Apply(DigitSizes);

}  // namespace
