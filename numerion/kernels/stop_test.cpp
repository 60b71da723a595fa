// The stop flag from each long loop of the kernels: set before the call, the loop's own check
// throws (the operands are sized so that no other check is on the way); stopped at every check in
// turn, the next call gives the right answer, so nothing kept between calls was left half-made.
#include "numerion/kernels/stop.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "numerion/kernels/div1.h"
#include "numerion/kernels/divmod.h"
#include "numerion/kernels/divmod_internal.h"
#include "numerion/kernels/modinv.h"
#include "numerion/kernels/montgomery.h"
#include "numerion/kernels/mul.h"
#include "numerion/kernels/mul_internal.h"
#include "numerion/kernels/pow.h"
#include "numerion/kernels/powmod.h"
#include "numerion/kernels/radix_split.h"
#include "numerion/testing/gmp_oracle.h"

namespace k = bigarith::kernels;
using numerion_testing::Limbs;
using numerion_testing::Mpz;

namespace {

Limbs Random(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Limbs v(n);
  for (auto& x : v) x = rng();
  v.back() |= k::Limb{1} << 63;
  return v;
}

Limbs Odd(size_t n, uint64_t seed) {
  Limbs v = Random(n, seed);
  v[0] |= 1;
  return v;
}

// Clears the flag whatever a case leaves behind.
class StopFlag : public ::testing::Test {
 protected:
  void TearDown() override { k::ClearStop(); }
};

struct LoopCase {
  const char* loop;
  std::function<void()> run;
  uint64_t checks_before = 0;  // checks on the way to the loop's own
};

TEST_F(StopFlag, EveryLongLoopLooksAtTheFlag) {
  const Limbs one_limb = {3}, two = Random(2, 1), nine = Random(9, 2);
  const LoopCase cases[] = {
      {"powers",
       [&] {
         Limbs r(200), work(200);
         k::Pow(r, work, one_limb, 3000);  // squarings short enough to have no checks of their own
       }},
      {"modular power windows",
       [&] {
         const Limbs m = Odd(1, 3), base = {12345}, e = Random(2, 4);
         Limbs r(1);
         k::PowMod(r, base, e, m);
       }},
      {"primality trial powers",
       [&] {
         const Limbs m = Odd(2, 5), e = Random(2, 6);
         const k::Montgomery mont(m);
         Limbs x(2);
         k::PowModSmallBaseMont(mont, x, 7, e);
       }},
      {"transform passes",
       [&] {
         const Limbs a = Random(20000, 7), b = Random(20000, 8);
         Limbs r(40000);
         k::mul_detail::MulNtt(r, a, b);
       }},
      {"products cut into pieces",
       [&] {
         const Limbs a = Random(100000, 9), b = Random(10, 10);
         Limbs r(100010);
         k::Mul(r, a, b);
       },
       1},  // the product's entry
      {"division by one limb",
       [&] {
         const Limbs a = Random(10000, 11);
         Limbs q(10000);
         k::DivRem1(q, a, k::Divisor1(12345));
       }},
      {"division by two limbs",
       [&] {
         Limbs a = Random(10000, 12), b = two, q(9999), r(2);
         k::div_detail::DivRem2(a, b, q, r);
       }},
      {"short divisions",
       [&] {
         Limbs a = Random(10000, 13), b = Random(5, 14), q(9996), r(5);
         a.push_back(0);  // the spare limb above the dividend
         k::div_detail::DivShort(std::span(a).first(10000), b, q, r);
       }},
      {"schoolbook division",
       [&] {
         const Limbs a = Random(60, 15);
         Limbs q(52), r(9);
         k::DivModSchoolbook(q, r, a, nine);
       }},
      {"decimal printing levels", [&] { k::ToDecimalSplit(Random(100, 16)); }},
      {"decimal reading levels", [&] { k::FromDecimalSplit(std::string(5000, '7')); }},
      {"inverse steps",
       [&] {
         const Limbs m = Odd(10, 17), a = Random(9, 18);
         Limbs x(10);
         k::ModInverse(x, a, m);
       }},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.loop);
    k::ClearStop();
    EXPECT_NO_THROW(c.run());
    k::StopAtCheck(c.checks_before + 1);
    EXPECT_THROW(c.run(), k::Stopped);
    EXPECT_TRUE(k::StopRequested());
    k::ClearStop();
  }
}

TEST_F(StopFlag, LongRecursionsStopAtTheirOwnLevels) {
  // Long divisions by the recursion and by reciprocals, and the half-gcds of long inverses: each
  // of these reaches checks in its own loops and in the products below them.
  const LoopCase cases[] = {
      {"recursive division blocks",
       [] {
         const Limbs a = Random(1000, 19), b = Random(100, 20);
         Limbs q(901), r(100);
         k::DivMod(q, r, a, b);
       }},
      {"reciprocal division blocks",
       [] {
         const Limbs a = Random(12000, 21), b = Random(3000, 22);
         Limbs q(9001), r(3000);
         k::DivMod(q, r, a, b);
       }},
      {"half-gcd steps",
       [] {
         const Limbs m = Odd(600, 23), a = Random(590, 24);
         Limbs x(600);
         k::ModInverse(x, a, m);
       }},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.loop);
    k::RequestStop();
    EXPECT_THROW(c.run(), k::Stopped);
    k::ClearStop();
    EXPECT_NO_THROW(c.run());
  }
}

TEST_F(StopFlag, AStopAtAnyCheckLeavesTheCachesWhole) {
  // Long enough for the powers of ten with their reciprocals, which are kept between calls.
  const Limbs x = Random(3000, 25);
  std::string expected(3000 * 20 + 2, '\0');
  {
    Mpz z(x);
    mpz_get_str(expected.data(), 10, z.z);
    expected.resize(std::char_traits<char>::length(expected.c_str()));
  }
  int stops = 0;
  for (uint64_t n = 1;; n += 1 + n / 8) {
    k::StopAtCheck(n);
    bool stopped = false;
    try {
      k::ToDecimalSplit(x);
    } catch (const k::Stopped&) {
      stopped = true;
    }
    k::ClearStop();
    // Whatever was cut short, the next conversion and the next reading are right.
    ASSERT_EQ(k::ToDecimalSplit(x), expected) << "after a stop at check " << n;
    ASSERT_EQ(k::FromDecimalSplit(expected), x) << "after a stop at check " << n;
    if (!stopped) break;
    ++stops;
  }
  EXPECT_GT(stops, 3);
}

TEST_F(StopFlag, AStopFromAnotherThreadEndsALongPower) {
  // 3^(2^26): 26 squarings up to 1.6 million limbs, at least a tenth of a second even on every
  // core, so a stop 10 ms in lands in the middle of them.
  std::atomic<bool> started{false};
  std::thread stopper([&] {
    while (!started.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    k::RequestStop();
  });
  const Limbs three = {3};
  const size_t limbs = (uint64_t{1} << 26) * 16 / 10 / 64 + 4;  // log2(3) < 1.6
  Limbs r(limbs), work(limbs);
  started = true;
  EXPECT_THROW(k::Pow(r, work, three, uint64_t{1} << 26), k::Stopped);
  stopper.join();
}

}  // namespace
