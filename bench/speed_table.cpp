// Each arithmetic procedure beside GMP's corresponding operation on the same operands, one row
// per operation and size: our time on one thread and on all (GMP uses one), GMP's time, and
// ours over GMP's for both. Every result is also checked against GMP's, so a fast but wrong
// path shows up here too.
//   speed_table              the whole table up to a million digits (about a minute)
//   speed_table mul div      only the rows whose operation name contains one of the words
//   speed_table --big        also 10^7 and 7.7 10^7 digits (several minutes more)
//   speed_table --threads N  N threads for the threaded column (default: the cores we may use)
//   speed_table --curve      also the 10^7-digit product on 1, 2, 4, 8 and all threads
#include <gmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bench_timing.h"
#include "numerion/BigArith.h"
#include "numerion/Utilita.h"
#include "numerion/kernels/thread_pool.h"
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

namespace threads = bigarith::kernels::threads;

size_t g_threads = 0;  // for the threaded column

// Times ours on one thread and on g_threads, and GMP's, then checks that ours gave GMP's result
// both ways. Rows whose calls take seconds get fewer rounds.
void Row(std::string_view name, std::string_view size, const std::function<void()>& ours,
         const std::function<void()>& gmp, const std::function<bool()>& agree) {
  if (!Wanted(name)) return;
  double a = 1e30, t = 1e30, b = 1e30;
  bool same = true;
  for (int round = 0; round < kRounds; ++round) {
    threads::SetCount(1);
    a = std::min(a, Seconds(ours));
    b = std::min(b, Seconds(gmp));
    same = same && agree();
    threads::SetCount(g_threads);
    t = std::min(t, Seconds(ours));
    same = same && agree();
    if (a + t + b > 5) break;
  }
  std::printf("%-24s %16s %11s %11s %11s %8.2f %8.2f%s\n", std::string(name).c_str(),
              std::string(size).c_str(), Time(a).c_str(), Time(t).c_str(), Time(b).c_str(), a / b,
              t / b, same ? "" : "   RESULT DIFFERS FROM GMP");
  std::fflush(stdout);
}

void DigitRows(size_t d, bool big = false) {
  const std::string size = d == 77'000'000 ? "7.7e7 digits" : std::to_string(d) + " digits";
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
  if (!big)
    Row(
        "product 1:10", size, [&] { BigMul(a.num, small.num, p); },
        [&] { mpz_mul(zp.z, a.gmp.z, small.gmp.z); }, [&] { return zp.Same(p); });
  Row(
      "square", size, [&] { BigMul(a.num, a.num, p); }, [&] { mpz_mul(zp.z, a.gmp.z, a.gmp.z); },
      [&] { return zp.Same(p); });
  if (!big) {
    Row(
        "sum", size, [&] { BigAdd(a.num, b.num, p); }, [&] { mpz_add(zp.z, a.gmp.z, b.gmp.z); },
        [&] { return zp.Same(p); });
    Operand& larger = mpz_cmp(a.gmp.z, b.gmp.z) >= 0 ? a : b;
    Operand& smaller = &larger == &a ? b : a;
    Row(
        "difference", size, [&] { BigSub(larger.num, smaller.num, p); },
        [&] { mpz_sub(zp.z, larger.gmp.z, smaller.gmp.z); }, [&] { return zp.Same(p); });
  }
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

// The speed-up curve: one product of 10^7 digits at several thread counts.
void CurveRows() {
  Operand a, b;
  RandomDigits(10'000'000, a);
  RandomDigits(10'000'000, b);
  BigNum p;
  Mpz zp;
  double gmp = 1e30;
  for (int round = 0; round < 3; ++round) {
    gmp = std::min(gmp, Seconds([&] { mpz_mul(zp.z, a.gmp.z, b.gmp.z); }));
  }
  std::printf("\nproduct of 10^7 digits: GMP %s\n%8s %11s %9s %8s\n", Time(gmp).c_str(), "threads",
              "ours", "speed-up", "GMP/ours");
  double one = 0;
  const size_t all = threads::AvailableCores();
  for (size_t n : {size_t{1}, size_t{2}, size_t{4}, size_t{8}, all}) {
    threads::SetCount(n);
    double t = 1e30;
    for (int round = 0; round < 3; ++round)
      t = std::min(t, Seconds([&] { BigMul(a.num, b.num, p); }));
    if (n == 1) one = t;
    std::printf("%8zu %11s %9.2f %8.2f%s\n", n, Time(t).c_str(), one / t, gmp / t,
                zp.Same(p) ? "" : "   RESULT DIFFERS FROM GMP");
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool big = false, curve = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--big") {
      big = true;
    } else if (arg == "--curve") {
      curve = true;
    } else if (arg == "--threads" && i + 1 < argc) {
      g_threads = std::strtoul(argv[++i], nullptr, 10);
    } else {
      g_filter.emplace_back(arg);
    }
  }
  if (g_threads == 0) g_threads = threads::AvailableCores();
  std::printf("threaded column: %zu threads; this process may use %zu cores, the machine has %u\n",
              g_threads, threads::AvailableCores(), std::thread::hardware_concurrency());
  std::printf("%-24s %16s %11s %11s %11s %8s %8s\n", "operation", "size", "ours, 1", "ours, all",
              "GMP", "1/GMP", "all/GMP");
  for (size_t d : {20, 100, 1'000, 10'000, 100'000, 1'000'000}) DigitRows(d);
  ModularRows();
  PowerRows();
  if (big) {
    for (size_t d : {10'000'000, 77'000'000}) DigitRows(d, true);
  }
  if (curve) CurveRows();
  return 0;
}
