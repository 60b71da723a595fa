// Each procedure beside GMP's corresponding operation on the same operands. Sizes are decimal
// digits of the operands.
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
  s[0] = static_cast<char>('1' + rng() % 9);
  return s;
}

// The same value as a record and as a GMP integer.
struct Operand {
  Operand(size_t digits, uint32_t seed) : text(RandomDigits(digits, seed)) {
    BigFromDecimal(text, num);
    mpz_init_set_str(z, text.c_str(), 10);
  }
  ~Operand() { mpz_clear(z); }
  Operand(const Operand&) = delete;
  Operand& operator=(const Operand&) = delete;
  std::string text;
  BigNum num;
  mpz_t z;
};

struct GmpResult {
  GmpResult() { mpz_init(z); }
  ~GmpResult() { mpz_clear(z); }
  mpz_t z;
};

size_t Digits(const benchmark::State& state) {
  return static_cast<size_t>(state.range(0));
}

void LinearSizes(benchmark::internal::Benchmark* b) {
  for (int64_t digits : {100, 1'000, 10'000, 100'000, 1'000'000}) b->Arg(digits);
  b->Unit(benchmark::kMicrosecond);
}

// --- Decimal input and output.

void BM_BigFromDecimal(benchmark::State& state) {
  const std::string text = RandomDigits(Digits(state), 1);
  BigNum n;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BigFromDecimal(text, n));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BigFromDecimal)->Apply(LinearSizes);

void BM_Gmp_set_str(benchmark::State& state) {
  const std::string text = RandomDigits(Digits(state), 1);
  GmpResult n;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mpz_set_str(n.z, text.c_str(), 10));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Gmp_set_str)->Apply(LinearSizes);

void BM_BigToDecimal(benchmark::State& state) {
  Operand a(Digits(state), 1);
  for (auto _ : state) benchmark::DoNotOptimize(BigToDecimal(a.num));
}
BENCHMARK(BM_BigToDecimal)->Apply(LinearSizes);

void BM_Gmp_get_str(benchmark::State& state) {
  Operand a(Digits(state), 1);
  std::string buffer(Digits(state) + 2, '\0');
  for (auto _ : state) benchmark::DoNotOptimize(mpz_get_str(buffer.data(), 10, a.z));
}
BENCHMARK(BM_Gmp_get_str)->Apply(LinearSizes);

// --- Addition and subtraction.

void BM_BigAdd(benchmark::State& state) {
  Operand a(Digits(state), 1), b(Digits(state), 2);
  BigNum r;
  for (auto _ : state) {
    BigAdd(a.num, b.num, r);
    benchmark::DoNotOptimize(r.Digits.data());
  }
}
BENCHMARK(BM_BigAdd)->Apply(LinearSizes);

void BM_Gmp_add(benchmark::State& state) {
  Operand a(Digits(state), 1), b(Digits(state), 2);
  GmpResult r;
  for (auto _ : state) {
    mpz_add(r.z, a.z, b.z);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Gmp_add)->Apply(LinearSizes);

void BM_BigSub(benchmark::State& state) {
  Operand a(Digits(state), 1), b(Digits(state) - 1, 2);
  BigNum r;
  for (auto _ : state) {
    BigSub(a.num, b.num, r);
    benchmark::DoNotOptimize(r.Digits.data());
  }
}
BENCHMARK(BM_BigSub)->Apply(LinearSizes);

void BM_Gmp_sub(benchmark::State& state) {
  Operand a(Digits(state), 1), b(Digits(state) - 1, 2);
  GmpResult r;
  for (auto _ : state) {
    mpz_sub(r.z, a.z, b.z);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Gmp_sub)->Apply(LinearSizes);

void BM_BigAbsDiff(benchmark::State& state) {
  Operand a(Digits(state), 1), b(Digits(state), 2);
  for (auto _ : state) benchmark::DoNotOptimize(BigAbsDiff(a.num, b.num));
}
BENCHMARK(BM_BigAbsDiff)->Apply(LinearSizes);

void BM_Gmp_sub_abs(benchmark::State& state) {
  Operand a(Digits(state), 1), b(Digits(state), 2);
  GmpResult r;
  for (auto _ : state) {
    mpz_sub(r.z, a.z, b.z);
    mpz_abs(r.z, r.z);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Gmp_sub_abs)->Apply(LinearSizes);

// --- Bitwise operations.

void BM_BigNot(benchmark::State& state) {
  Operand a(Digits(state), 1);
  for (auto _ : state) benchmark::DoNotOptimize(BigNot(a.num));
}
BENCHMARK(BM_BigNot)->Apply(LinearSizes);

void BM_Gmp_mpn_com(benchmark::State& state) {
  Operand a(Digits(state), 1);
  const auto n = static_cast<mp_size_t>(mpz_size(a.z));
  std::vector<mp_limb_t> r(static_cast<size_t>(n));
  for (auto _ : state) {
    mpn_com(r.data(), mpz_limbs_read(a.z), n);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Gmp_mpn_com)->Apply(LinearSizes);

template <BigNum (*Op)(BigNum&, BigNum&)>
void BM_BigBitwise(benchmark::State& state) {
  Operand a(Digits(state), 1), b(Digits(state), 2);
  for (auto _ : state) benchmark::DoNotOptimize(Op(a.num, b.num));
}
BENCHMARK(BM_BigBitwise<BigAnd>)->Name("BM_BigAnd")->Apply(LinearSizes);
BENCHMARK(BM_BigBitwise<BigOr>)->Name("BM_BigOr")->Apply(LinearSizes);
BENCHMARK(BM_BigBitwise<BigXor>)->Name("BM_BigXor")->Apply(LinearSizes);

template <void (*Op)(mpz_ptr, mpz_srcptr, mpz_srcptr)>
void BM_GmpBitwise(benchmark::State& state) {
  Operand a(Digits(state), 1), b(Digits(state), 2);
  GmpResult r;
  for (auto _ : state) {
    Op(r.z, a.z, b.z);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GmpBitwise<mpz_and>)->Name("BM_Gmp_and")->Apply(LinearSizes);
BENCHMARK(BM_GmpBitwise<mpz_ior>)->Name("BM_Gmp_ior")->Apply(LinearSizes);
BENCHMARK(BM_GmpBitwise<mpz_xor>)->Name("BM_Gmp_xor")->Apply(LinearSizes);

// --- Division: a dividend of n digits by divisors of n/2 digits and of 10 digits.

void DivisionSizes(benchmark::internal::Benchmark* b) {
  for (int64_t digits : {100, 1'000, 10'000, 100'000, 1'000'000}) {
    b->Args({digits, digits / 2});
    b->Args({digits, 10});
  }
  b->Unit(benchmark::kMicrosecond);
}

void BM_BigDivMod(benchmark::State& state) {
  Operand a(Digits(state), 1), b(static_cast<size_t>(state.range(1)), 2);
  BigNum q, r;
  for (auto _ : state) {
    BigDivMod(a.num, b.num, q, r);
    benchmark::DoNotOptimize(q.Digits.data());
  }
}
BENCHMARK(BM_BigDivMod)->Apply(DivisionSizes);

void BM_Gmp_tdiv_qr(benchmark::State& state) {
  Operand a(Digits(state), 1), b(static_cast<size_t>(state.range(1)), 2);
  GmpResult q, r;
  for (auto _ : state) {
    mpz_tdiv_qr(q.z, r.z, a.z, b.z);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Gmp_tdiv_qr)->Apply(DivisionSizes);

}  // namespace
