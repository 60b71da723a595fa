// Products, powers, modular operations and the primality test beside GMP on the same operands.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <random>
#include <string>

#include "numerion/BigArith.h"
#include "numerion/Utilita.h"
#include "numerion/testing/gmp_oracle.h"

namespace {

BigNum RandomNum(size_t bytes, uint32_t seed, bool odd = false) {
  std::mt19937 rng(seed);
  BigNum n;
  BigAlloc(n, static_cast<int32_t>(bytes));
  for (auto& d : n.Digits) d = static_cast<uint8_t>(rng());
  n.Digits.back() |= 0x80;
  if (odd) n.Digits[0] |= 1;
  return n;
}

using numerion_testing::Mpz;

void ProductSizes(benchmark::internal::Benchmark* b) {
  for (int64_t bytes : {64, 512, 4096, 32768}) b->Arg(bytes);
}

void BM_BigMul(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0));
  const BigNum a = RandomNum(bytes, 1), b = RandomNum(bytes, 2);
  BigNum p;
  for (auto _ : state) benchmark::DoNotOptimize(BigMul(a, b, p));
}
BENCHMARK(BM_BigMul)->Apply(ProductSizes)->Unit(benchmark::kMicrosecond);

void BM_Gmp_mul(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0));
  Mpz a(RandomNum(bytes, 1)), b(RandomNum(bytes, 2)), p;
  for (auto _ : state) {
    mpz_mul(p.z, a.z, b.z);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Gmp_mul)->Apply(ProductSizes)->Unit(benchmark::kMicrosecond);

void BM_BigMulSquare(benchmark::State& state) {
  const BigNum a = RandomNum(static_cast<size_t>(state.range(0)), 1);
  BigNum p;
  for (auto _ : state) benchmark::DoNotOptimize(BigMul(a, a, p));
}
BENCHMARK(BM_BigMulSquare)->Apply(ProductSizes)->Unit(benchmark::kMicrosecond);

void BM_Gmp_mul_square(benchmark::State& state) {
  Mpz a(RandomNum(static_cast<size_t>(state.range(0)), 1)), p;
  for (auto _ : state) {
    mpz_mul(p.z, a.z, a.z);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Gmp_mul_square)->Apply(ProductSizes)->Unit(benchmark::kMicrosecond);

void PowExponents(benchmark::internal::Benchmark* b) {
  for (int64_t e : {77, 10'000, 100'000}) b->Arg(e);
}

void BM_BigPow(benchmark::State& state) {
  BigNum a = RandomNum(4, 3), b, p;
  BigFromDecimal(std::to_string(state.range(0)), b);
  for (auto _ : state) benchmark::DoNotOptimize(BigPow(a, b, p));
}
BENCHMARK(BM_BigPow)->Apply(PowExponents)->Unit(benchmark::kMicrosecond);

void BM_Gmp_pow_ui(benchmark::State& state) {
  Mpz a(RandomNum(4, 3)), p;
  for (auto _ : state) {
    mpz_pow_ui(p.z, a.z, static_cast<unsigned long>(state.range(0)));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Gmp_pow_ui)->Apply(PowExponents)->Unit(benchmark::kMicrosecond);

// Modulus bits; odd moduli unless the second argument is 1.
void ModSizes(benchmark::internal::Benchmark* b) {
  for (int64_t bits : {256, 1024, 2048, 4096}) b->Args({bits, 0});
  b->Args({1024, 1});
}

void BM_BigPowMod(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0) / 8);
  BigNum a = RandomNum(bytes, 4), e = RandomNum(bytes, 5), m = RandomNum(bytes, 6, true), d;
  if (state.range(1)) m.Digits[0] &= 0xFE;
  for (auto _ : state) benchmark::DoNotOptimize(BigPowMod(a, e, m, d));
}
BENCHMARK(BM_BigPowMod)->Apply(ModSizes)->Unit(benchmark::kMicrosecond);

void BM_Gmp_powm(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0) / 8);
  BigNum mod = RandomNum(bytes, 6, true);
  if (state.range(1)) mod.Digits[0] &= 0xFE;
  Mpz a(RandomNum(bytes, 4)), e(RandomNum(bytes, 5)), m(mod), d;
  for (auto _ : state) {
    mpz_powm(d.z, a.z, e.z, m.z);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Gmp_powm)->Apply(ModSizes)->Unit(benchmark::kMicrosecond);

void InverseSizes(benchmark::internal::Benchmark* b) {
  for (int64_t bits : {64, 256, 1024, 4096}) b->Arg(bits);
}

void BM_BigModInverse(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0) / 8);
  BigNum a = RandomNum(bytes, 7, true), m = RandomNum(bytes, 8, true), x;
  // Odd and even halves of the same random pair: make m even so a odd is usually invertible.
  m.Digits[0] &= 0xFE;
  for (auto _ : state) benchmark::DoNotOptimize(BigModInverse(a, m, x));
}
BENCHMARK(BM_BigModInverse)->Apply(InverseSizes)->Unit(benchmark::kMicrosecond);

void BM_Gmp_invert(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0) / 8);
  BigNum mod = RandomNum(bytes, 8, true);
  mod.Digits[0] &= 0xFE;
  Mpz a(RandomNum(bytes, 7, true)), m(mod), x;
  for (auto _ : state) benchmark::DoNotOptimize(mpz_invert(x.z, a.z, m.z));
}
BENCHMARK(BM_Gmp_invert)->Apply(InverseSizes)->Unit(benchmark::kMicrosecond);

void PrimeSizes(benchmark::internal::Benchmark* b) {
  for (int64_t bits : {64, 512, 1024, 2048}) b->Arg(bits);
}

// A prime of the given bits, so every trial runs to the end.
BigNum PrimeOf(int64_t bits) {
  Mpz p(RandomNum(static_cast<size_t>(bits / 8), 9));
  mpz_nextprime(p.z, p.z);
  return p.Record();
}

void BM_IsProbablePrime(benchmark::State& state) {
  const BigNum n = PrimeOf(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(IsProbablePrime(n, 5));
}
BENCHMARK(BM_IsProbablePrime)->Apply(PrimeSizes)->Unit(benchmark::kMicrosecond);

void BM_Gmp_probab_prime_p(benchmark::State& state) {
  Mpz n(PrimeOf(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(mpz_probab_prime_p(n.z, 5));
}
BENCHMARK(BM_Gmp_probab_prime_p)->Apply(PrimeSizes)->Unit(benchmark::kMicrosecond);

}  // namespace
