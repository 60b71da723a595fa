// Each arithmetic procedure beside GMP's corresponding operation on the same operands, one row
// per operation and size: our time, GMP's time, and ours over GMP's. Every result is also checked
// against GMP's once, so a fast but wrong path shows up here too.
//   speed_table            the whole table
//   speed_table mul div    only the rows whose operation name contains one of the words
#include <gmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_timing.h"
#include "numerion/BigArith.h"
#include "numerion/Utilita.h"
#include "numerion/testing/gmp_oracle.h"

namespace {

using Clock = std::chrono::steady_clock;

using numerion_testing::Mpz;

// The same value as a record and as a GMP integer.
struct Operand {
  BigNum num;
  Mpz gmp;
  std::string text;
};

std::mt19937_64 rng(20261221);

void FromText(std::string text, Operand& op) {
  op.text = std::move(text);
  if (BigFromDecimal(op.text, op.num) != 0) std::abort();
  mpz_set_str(op.gmp.z, op.text.c_str(), 10);
}

void RandomDigits(size_t digits, Operand& op) {
  std::string s(digits, '0');
  for (auto& c : s) c = static_cast<char>('0' + rng() % 10);
  s[0] = static_cast<char>('1' + rng() % 9);
  FromText(std::move(s), op);
}

// bits random bits with the top one set; odd when asked.
void RandomBits(size_t bits, bool odd, Operand& op) {
  Mpz z;
  for (size_t i = 0; i < bits; ++i) {
    if (rng() & 1) mpz_setbit(z.z, i);
  }
  mpz_setbit(z.z, bits - 1);
  if (odd) mpz_setbit(z.z, 0);
  FromText(numerion_testing::Decimal(z.z), op);
}

using bench_timing::Seconds;

// The machine is shared, so ours and GMP's take turns and each keeps its best: a slow spell
// then hits both sides instead of skewing the ratio.
constexpr int kRounds = 5;

std::string Time(double s) {
  char buf[32];
  if (s < 1e-6) {
    std::snprintf(buf, sizeof buf, "%7.1f ns", s * 1e9);
  } else if (s < 1e-3) {
    std::snprintf(buf, sizeof buf, "%7.2f us", s * 1e6);
  } else if (s < 1) {
    std::snprintf(buf, sizeof buf, "%7.2f ms", s * 1e3);
  } else {
    std::snprintf(buf, sizeof buf, "%7.2f s ", s);
  }
  return buf;
}

std::vector<std::string> g_filter;

bool Wanted(std::string_view name) {
  if (g_filter.empty()) return true;
  for (const auto& w : g_filter) {
    if (name.find(w) != std::string_view::npos) return true;
  }
  return false;
}

// Times ours and GMP's, then checks that ours gave GMP's result.
void Row(std::string_view name, std::string_view size, const std::function<void()>& ours,
         const std::function<void()>& gmp, const std::function<bool()>& agree) {
  if (!Wanted(name)) return;
  double a = 1e30, b = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    a = std::min(a, Seconds(ours));
    b = std::min(b, Seconds(gmp));
  }
  std::printf("%-24s %14s %12s %12s %8.2f%s\n", std::string(name).c_str(),
              std::string(size).c_str(), Time(a).c_str(), Time(b).c_str(), a / b,
              agree() ? "" : "   RESULT DIFFERS FROM GMP");
  std::fflush(stdout);
}

void DigitRows(size_t d) {
  const std::string size = std::to_string(d) + " digits";
  Operand a, b, small, wide;
  RandomDigits(d, a);
  RandomDigits(d, b);
  RandomDigits(std::max<size_t>(d / 10, 1), small);
  RandomDigits(2 * d, wide);
  BigNum p, q, r;
  Mpz zp, zq, zr;
  std::string text;
  std::vector<char> buf(d + 2);
  Row(
      "product", size, [&] { BigMul(a.num, b.num, p); }, [&] { mpz_mul(zp.z, a.gmp.z, b.gmp.z); },
      [&] { return zp.Same(p); });
  Row(
      "product 1:10", size, [&] { BigMul(a.num, small.num, p); },
      [&] { mpz_mul(zp.z, a.gmp.z, small.gmp.z); }, [&] { return zp.Same(p); });
  Row(
      "square", size, [&] { BigMul(a.num, a.num, p); }, [&] { mpz_mul(zp.z, a.gmp.z, a.gmp.z); },
      [&] { return zp.Same(p); });
  Row(
      "quotient+remainder 2n/n", size, [&] { BigDivMod(wide.num, a.num, q, r); },
      [&] { mpz_tdiv_qr(zq.z, zr.z, wide.gmp.z, a.gmp.z); },
      [&] { return zq.Same(q) && zr.Same(r); });
  Row(
      "decimal output", size, [&] { text = BigToDecimal(a.num); },
      [&] { mpz_get_str(buf.data(), 10, a.gmp.z); }, [&] { return text == a.text; });
  Row(
      "decimal input", size, [&] { BigFromDecimal(a.text, p); },
      [&] { mpz_set_str(zp.z, a.text.c_str(), 10); }, [&] { return a.gmp.Same(p); });
}

void ModularRows() {
  for (size_t bits : {256, 1024, 2048, 4096}) {
    Operand a, e, m;
    RandomBits(bits, false, a);
    RandomBits(bits, false, e);
    RandomBits(bits, true, m);
    BigNum d;
    Mpz zd;
    Row(
        "modular power", std::to_string(bits) + " bits", [&] { BigPowMod(a.num, e.num, m.num, d); },
        [&] { mpz_powm(zd.z, a.gmp.z, e.gmp.z, m.gmp.z); }, [&] { return zd.Same(d); });
  }
  Operand seed, prime, a;
  RandomBits(2048, true, seed);
  Mpz z;
  mpz_nextprime(z.z, seed.gmp.z);
  FromText(numerion_testing::Decimal(z.z), prime);
  RandomBits(2040, false, a);
  BigNum x;
  Mpz zx;
  Row(
      "inverse", "2048 bits", [&] { BigModInverse(a.num, prime.num, x); },
      [&] { mpz_invert(zx.z, a.gmp.z, prime.gmp.z); }, [&] { return zx.Same(x); });
  // GMP's test with 5 runs its own probable-prime test; ours is five strong-pseudoprime trials.
  bool ours = false;
  int gmp = 0;
  Row(
      "primality, 5 trials", "2048-bit prime", [&] { ours = IsProbablePrime(prime.num, 5); },
      [&] { gmp = mpz_probab_prime_p(prime.gmp.z, 5); }, [&] { return ours && gmp != 0; });
}

// 2^10,000,000 as the power command computes it, then its 3,010,300 decimal digits.
void PowerRows() {
  Operand two, e;
  FromText("2", two);
  FromText("10000000", e);
  BigNum c;
  Mpz zc;
  Row(
      "C = A^B", "2^10,000,000", [&] { BigPow(two.num, e.num, c); },
      [&] { mpz_pow_ui(zc.z, two.gmp.z, 10'000'000); }, [&] { return zc.Same(c); });
  if (c.Size < 1) BigPow(two.num, e.num, c);
  mpz_ui_pow_ui(zc.z, 2, 10'000'000);
  std::string text;
  std::vector<char> buf(3'010'300 + 2);
  Row(
      "  printed in decimal", "3,010,300 digits", [&] { text = BigToDecimal(c); },
      [&] { mpz_get_str(buf.data(), 10, zc.z); },
      [&] { return text == std::string_view(buf.data()); });
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) g_filter.emplace_back(argv[i]);
  std::printf("%-24s %14s %12s %12s %8s\n", "operation", "size", "ours", "GMP", "ours/GMP");
  for (size_t d : {20, 100, 1'000, 10'000, 100'000, 1'000'000}) DigitRows(d);
  ModularRows();
  PowerRows();
  return 0;
}
