// The power, the modular procedures and the primality test against GMP: results, statuses and
// the special cases of a zero or one modulus, a zero exponent and numbers without an inverse.
//
// Input: one byte choosing the procedure, then the operands (see fuzz::TakeOperand).
#include <algorithm>
#include <cstdint>

#include "fuzz/BigOperands.h"

namespace {

using fuzz::Describe;
using fuzz::Mpz;

void CheckValuesKept(const char* what, const BigNum& a, const Mpz& before) {
  FUZZ_CHECK(fuzz::Consistent(a) && Mpz(a) == before, "%s: an operand's value changed: %s", what,
             Describe(a).c_str());
}

BigNum Trimmed(BigNum n) {
  BigTrim(n);
  return n;
}

BigNum Marker() {
  return fuzz::FromMpz(Mpz(4242ul).z, 1);
}

// Exponents stay small enough that the power has at most about 2^20 bits.
void Pow(const BigNum& a, fuzz::Input& in) {
  const Mpz va(a);
  const size_t bits = std::max<size_t>(1, mpz_sizeinbase(va.z, 2));
  unsigned long e = in.Word();
  if (mpz_cmp_ui(va.z, 1) > 0) e %= (size_t{1} << 20) / bits + 1;
  BigNum b = fuzz::FromMpz(Mpz(e).z, in.Byte() % 3);
  BigNum p = Marker();
  const int32_t status = BigPow(a, b, p);
  FUZZ_CHECK(status == kStatusSuccess, "BigPow: status %d for exponent %lu", status, e);
  Mpz expected;
  mpz_pow_ui(expected.z, va.z, e);
  fuzz::CheckResult("BigPow", p, expected.z);
}

// The power modulo m: the exponent's length is cut so that the work stays small.
void PowMod(BigNum a, BigNum b, BigNum m) {
  const size_t mBytes = Mpz(m).Bytes();
  const size_t maxExponent = mBytes <= 64 ? 512 : mBytes <= 1024 ? 24 : mBytes <= 8192 ? 4 : 1;
  BigTrim(b);
  if (b.Size > static_cast<int32_t>(maxExponent)) {
    b.Size = static_cast<int32_t>(maxExponent);
    b.Digits.resize(maxExponent);
  }
  const Mpz va(a), vb(b), vm(m);
  const BigNum a0 = a, m0 = m;
  BigNum d = Marker();
  const int32_t status = BigPowMod(a, b, m, d);
  CheckValuesKept("BigPowMod B", b, vb);
  FUZZ_CHECK(fuzz::Same(a, Trimmed(a0)) && fuzz::Same(m, Trimmed(m0)),
             "BigPowMod: A or M not left trimmed: %s, %s", Describe(a).c_str(),
             Describe(m).c_str());
  if (vm.Sign() == 0) {
    FUZZ_CHECK(status == kStatusZeroDivisor, "BigPowMod: status %d for a zero modulus", status);
    FUZZ_CHECK(d.Size == 1 && d.Digits[0] == 0, "BigPowMod: D %s for a zero modulus",
               Describe(d).c_str());
    return;
  }
  FUZZ_CHECK(status == kStatusSuccess, "BigPowMod: status %d", status);
  Mpz expected;
  if (vb.Sign() == 0)
    mpz_set_ui(expected.z, 1);  // also for M = 1
  else
    mpz_powm(expected.z, va.z, vb.z, vm.z);
  fuzz::CheckResult("BigPowMod", d, expected.z);
}

// The status and value an inverse of a modulo m must have; false when there is none.
bool ExpectedInverse(const Mpz& va, const Mpz& vm, Mpz& inverse) {
  if (va.IsOne()) {
    mpz_set_ui(inverse.z, 1);  // for every modulus, zero included
    return true;
  }
  if (vm.Sign() == 0 || va.Sign() == 0) return false;
  if (vm.IsOne()) {
    mpz_set_ui(inverse.z, 1);  // left unreduced
    return true;
  }
  return mpz_invert(inverse.z, va.z, vm.z) != 0;
}

void ModInverse(BigNum a, BigNum m) {
  const Mpz va(a), vm(m);
  BigNum x = Marker();
  const int32_t status = BigModInverse(a, m, x);
  CheckValuesKept("BigModInverse A", a, va);
  CheckValuesKept("BigModInverse M", m, vm);
  Mpz expected;
  if (!ExpectedInverse(va, vm, expected)) {
    FUZZ_CHECK(status == kStatusNoInverse, "BigModInverse: status %d where no inverse exists",
               status);
    FUZZ_CHECK(x.Size == 1 && x.Digits[0] == 1, "BigModInverse: X %s where no inverse exists",
               Describe(x).c_str());
    return;
  }
  FUZZ_CHECK(status == kStatusSuccess, "BigModInverse: status %d", status);
  fuzz::CheckResult("BigModInverse", x, expected.z);
}

void SubMod(BigNum a, BigNum b, BigNum m) {
  const Mpz va(a), vb(b), vm(m);
  BigNum d = Marker();
  const BigNum d0 = d;
  const int32_t status = BigSubMod(a, b, m, d);
  CheckValuesKept("BigSubMod A", a, va);
  CheckValuesKept("BigSubMod B", b, vb);
  CheckValuesKept("BigSubMod M", m, vm);
  if (vm.Sign() == 0) {
    FUZZ_CHECK(status == kStatusZeroModulus, "BigSubMod: status %d for a zero modulus", status);
    FUZZ_CHECK(fuzz::Same(d, d0), "BigSubMod: result touched for a zero modulus");
    return;
  }
  FUZZ_CHECK(status == kStatusSuccess, "BigSubMod: status %d", status);
  Mpz expected;
  mpz_sub(expected.z, va.z, vb.z);
  mpz_mod(expected.z, expected.z, vm.z);
  fuzz::CheckResult("BigSubMod", d, expected.z);
}

void DivModular(BigNum a, BigNum b, BigNum m) {
  const Mpz va(a), vb(b), vm(m);
  BigNum d = Marker();
  const int32_t status = BigDivModular(a, b, m, d);
  CheckValuesKept("BigDivModular A", a, va);
  CheckValuesKept("BigDivModular B", b, vb);
  CheckValuesKept("BigDivModular M", m, vm);
  Mpz inverse;
  // A zero modulus fails in the inverse or, for B = 1, in the final reduction.
  if (vm.Sign() == 0 || !ExpectedInverse(vb, vm, inverse)) {
    FUZZ_CHECK(status == kStatusNoInverse, "BigDivModular: status %d where B has no inverse",
               status);
    return;
  }
  FUZZ_CHECK(status == kStatusSuccess, "BigDivModular: status %d", status);
  Mpz expected;
  mpz_mul(expected.z, va.z, inverse.z);
  mpz_mod(expected.z, expected.z, vm.z);
  fuzz::CheckResult("BigDivModular", d, expected.z);
}

// The primality test against GMP's: a prime always passes, a composite never does (no composite
// is known to pass both a strong-pseudoprime trial and the strong Lucas test). The form byte
// makes n the operand itself, the next prime above it, or the product of two primes.
void Prime(const BigNum& a, fuzz::Input& in) {
  const uint8_t form = in.Byte();
  const int32_t trials = static_cast<int32_t>(form >> 4) - 2;  // -2 .. 13
  Mpz n(a), p;
  switch (form % 4) {
    case 1:
      mpz_nextprime(n.z, n.z);
      break;
    case 2:
      mpz_nextprime(p.z, n.z);
      mpz_nextprime(n.z, p.z);
      mpz_mul(n.z, n.z, p.z);
      break;
    default:
      break;
  }
  const BigNum record = fuzz::FromMpz(n.z, form % 4 == 3 ? 2 : 0);
  const bool got = IsProbablePrime(record, trials);
  const bool prime = mpz_probab_prime_p(n.z, 30) != 0;
  FUZZ_CHECK(got == (trials > 0 && prime), "IsProbablePrime(%s, %d) = %d, GMP says %s",
             fuzz::Decimal(n.z).substr(0, 200).c_str(), trials, got, prime ? "prime" : "composite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t op = in.Byte();
  // Kept to a few thousand limbs: every step of these costs products and divisions; each trial
  // of the primality test is a power modulo n, so n stays within a few hundred bytes.
  const fuzz::Limits limits{.maxBytes = op % 6 == 5 ? 300u : 24000u};
  BigNum a = fuzz::TakeOperand(in, limits);
  switch (op % 6) {
    case 0:
      Pow(a, in);
      break;
    case 1: {
      BigNum b = fuzz::TakeOperand(in, limits);
      BigNum m = fuzz::TakeOperand(in, limits);
      PowMod(a, b, m);
      break;
    }
    case 2: {
      BigNum m = fuzz::TakeOperand(in, limits);
      ModInverse(a, m);
      break;
    }
    case 3: {
      BigNum b = fuzz::TakeOperand(in, limits);
      BigNum m = fuzz::TakeOperand(in, limits);
      SubMod(a, b, m);
      break;
    }
    case 4: {
      BigNum b = fuzz::TakeOperand(in, limits);
      BigNum m = fuzz::TakeOperand(in, limits);
      DivModular(a, b, m);
      break;
    }
    default:
      Prime(a, in);
      break;
  }
  return 0;
}
