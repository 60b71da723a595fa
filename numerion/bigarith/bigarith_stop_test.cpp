// A stop asked for while a record procedure works: its own status, never the out-of-memory one;
// the procedures without a status let the kernels' Stopped through.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "numerion/BigArith.h"
#include "numerion/kernels/stop.h"

namespace {

namespace k = bigarith::kernels;

BigNum Number(const std::string& digits) {
  BigNum n;
  EXPECT_EQ(BigFromDecimal(digits, n), kStatusSuccess);
  return n;
}

TEST(BigStop, ProceduresWithAStatusReportTheStop) {
  EXPECT_NE(kStatusStopped, kStatusNoMemory);
  const BigNum big = Number(std::string(30000, '7')), odd = Number(std::string(3000, '3'));
  const std::string long_text(30000, '1');
  // Long enough for transforms of more than one block.
  const BigNum huge = Number(std::string(300000, '9'));
  struct Case {
    const char* procedure;
    std::function<int32_t()> run;
  } cases[] = {
      {"BigFromDecimal",
       [&] {
         BigNum n;
         return BigFromDecimal(long_text, n);
       }},
      {"BigMul",
       [&] {
         BigNum p;
         return BigMul(huge, big, p);
       }},
      {"BigPow",
       [&] {
         BigNum p;
         return BigPow(Number("3"), Number("1000"), p);
       }},
      {"BigDivMod",
       [&] {
         BigNum a = big, b = Number("12345678901234567890123"), q, r;
         return BigDivMod(a, b, q, r);
       }},
      {"BigPowMod",
       [&] {
         BigNum a = Number("2"), e = odd, m = odd, d;
         return BigPowMod(a, e, m, d);
       }},
      {"BigModInverse",
       [&] {
         BigNum a = Number("2"), m = odd, x;
         return BigModInverse(a, m, x);
       }},
      {"BigSubMod",
       [&] {
         BigNum a = big, b = Number("1"), m = Number("12345678901234567890123"), d;
         return BigSubMod(a, b, m, d);
       }},
      {"BigDivModular",
       [&] {
         BigNum a = Number("5"), b = Number("2"), m = odd, d;
         return BigDivModular(a, b, m, d);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    k::ClearStop();
    EXPECT_EQ(c.run(), kStatusSuccess);
    k::RequestStop();
    EXPECT_EQ(c.run(), kStatusStopped);
    k::ClearStop();
  }
}

TEST(BigStop, ProceduresWithoutAStatusThrowTheStop) {
  BigNum big = Number(std::string(30000, '7'));
  const BigNum odd = Number(std::string(3000, '3') + "7");
  k::RequestStop();
  EXPECT_THROW(BigToDecimal(big), k::Stopped);
  EXPECT_THROW(IsProbablePrime(odd, 5), k::Stopped);
  k::ClearStop();
  EXPECT_EQ(BigToDecimal(big), std::string(30000, '7'));
}

}  // namespace
