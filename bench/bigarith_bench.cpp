// Each procedure beside GMP's corresponding operation on the same operands.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <random>
#include <string>

#include "numerion/BigArith.h"

namespace {

std::string RandomDigits(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '0');
  for (auto& c : s) c = static_cast<char>('0' + rng() % 10);
  s[0] = '1';
  return s;
}

void DecimalSizes(benchmark::internal::Benchmark* b) {
  for (int64_t digits : {100, 1'000, 10'000, 100'000, 1'000'000}) b->Arg(digits);
}

void BM_BigFromDecimal(benchmark::State& state) {
  const std::string text = RandomDigits(static_cast<size_t>(state.range(0)), 1);
  BigNum n;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BigFromDecimal(text, n));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BigFromDecimal)->Apply(DecimalSizes)->Unit(benchmark::kMicrosecond);

void BM_Gmp_set_str(benchmark::State& state) {
  const std::string text = RandomDigits(static_cast<size_t>(state.range(0)), 1);
  mpz_t n;
  mpz_init(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(mpz_set_str(n, text.c_str(), 10));
    benchmark::ClobberMemory();
  }
  mpz_clear(n);
}
BENCHMARK(BM_Gmp_set_str)->Apply(DecimalSizes)->Unit(benchmark::kMicrosecond);

}  // namespace
