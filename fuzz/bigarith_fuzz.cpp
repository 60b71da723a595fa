// The record procedures of addition, subtraction, product, division, the bytewise operations,
// the comparisons and the housekeeping steps against GMP, on operands of every shape, and their
// contracts on the operands they are given (which may hold zero bytes above the top).
//
// Input: one byte choosing the procedure, one byte relating the operands, then the operands
// (see fuzz::TakeOperand), then the procedure's small arguments.
#include <algorithm>
#include <cstdint>

#include "fuzz/BigOperands.h"

namespace {

using fuzz::Consistent;
using fuzz::Describe;
using fuzz::Mpz;
using fuzz::Normalized;
using fuzz::Same;

// The parameter is a copy, so the caller's record keeps its zero bytes and can still be compared
// with the trimmed form. The checks below use this as their reference for trimming; Housekeeping
// checks BigTrim itself against GMP.
BigNum Trimmed(BigNum n) {
  BigTrim(n);
  return n;
}

// An operand after a procedure that "trims it when the sizes differ": its value kept, trimmed
// when the two sizes differed, else exactly as it was.
void CheckTrimmedWhenSizesDiffer(const char* what, const BigNum& before, const BigNum& after,
                                 bool sizesDiffered) {
  // The comparison is of Size and bytes, not of value, so a trim that was not due fails as well.
  // Two operands of Size 3, one with a zero top byte, must both still have Size 3 afterwards.
  const BigNum expected = sizesDiffered ? Trimmed(before) : before;
  FUZZ_CHECK(Same(after, expected), "%s: operand changed: was %s, now %s", what,
             Describe(before).c_str(), Describe(after).c_str());
}

void CheckLeftNormalized(const char* what, const BigNum& before, const BigNum& after) {
  FUZZ_CHECK(Same(after, Trimmed(before)), "%s: operand not left normalized: was %s, now %s", what,
             Describe(before).c_str(), Describe(after).c_str());
}

void Add(BigNum a, BigNum b) {
  // Copies from before the call, since the procedure gets the operands themselves and could alter
  // them.
  const BigNum a0 = a, b0 = b;
  Mpz expected(a);
  mpz_add(expected.z, expected.z, Mpz(b).z);
  BigNum r;
  FUZZ_CHECK(BigAdd(a, b, r) == kStatusSuccess, "BigAdd: status not 0");
  FUZZ_CHECK(Same(a, a0) && Same(b, b0), "BigAdd: operands changed");
  // This has to come before the next check: Mpz reads Size bytes from the array and would run past
  // its end if the two disagreed.
  FUZZ_CHECK(Consistent(r), "BigAdd: inconsistent result");
  FUZZ_CHECK(Mpz(r) == expected, "BigAdd: wrong sum %s", Describe(r).c_str());
  // max(a.Size, b.Size) bytes, one more exactly when a carry leaves the top.
  const size_t n = std::max(a.Digits.size(), b.Digits.size());
  // In base 2 the GMP size is exact. FF + 01 is 256, which needs 9 bits, more than 8 * 1, so two
  // bytes are due. 00 FF + 01 also gives 256, but 9 is not above 8 * 2 and the result stays at two
  // bytes.
  const bool carry = mpz_sizeinbase(expected.z, 2) > 8 * n;
  FUZZ_CHECK(r.Digits.size() == n + (carry ? 1 : 0),
             "BigAdd: %zu bytes for operands of %zu and %zu", r.Digits.size(), a.Digits.size(),
             b.Digits.size());
}

// alias: 0 a separate result, 1 the result into a, 2 into b.
void Sub(BigNum a, BigNum b, int alias) {
  const BigNum a0 = a, b0 = b;
  // Taken before the call, because trimming may change either Size.
  const bool sizesDiffered = a.Size != b.Size;
  // The values are read now, since with an alias the result overwrites one of the operands.
  Mpz va(a), vb(b), expected;
  mpz_sub(expected.z, va.z, vb.z);
  // Holds 7 beforehand, so that a write to the result on the failing path shows up.
  BigNum separate = fuzz::FromMpz(Mpz(7ul).z);
  // A reference, so with alias 1 or 2 BigSub really gets the same object as operand and result.
  BigNum& r = alias == 1 ? a : alias == 2 ? b : separate;
  const BigNum r0 = r;
  const int32_t status = BigSub(a, b, r);
  if (expected.Sign() < 0) {
    FUZZ_CHECK(status == kStatusLargerSubtrahend, "BigSub: a < b gave status %d", status);
    // r is untouched, but as an operand it may have been trimmed.
    if (alias == 0) FUZZ_CHECK(Same(r, r0), "BigSub: result touched on -1");
    FUZZ_CHECK(Mpz(a) == va && Mpz(b) == vb, "BigSub: operand values changed on -1");
    CheckTrimmedWhenSizesDiffer("BigSub (-1) a", a0, a, sizesDiffered);
    CheckTrimmedWhenSizesDiffer("BigSub (-1) b", b0, b, sizesDiffered);
    return;
  }
  FUZZ_CHECK(status == kStatusSuccess, "BigSub: status %d for a >= b", status);
  fuzz::CheckResult("BigSub", r, expected.z);
  // An operand that received the result now holds the difference, so only the ones not aliased are
  // compared with their old contents.
  if (alias != 1) CheckTrimmedWhenSizesDiffer("BigSub a", a0, a, sizesDiffered);
  if (alias != 2) CheckTrimmedWhenSizesDiffer("BigSub b", b0, b, sizesDiffered);
}

void AbsDiff(BigNum a, BigNum b) {
  const BigNum a0 = a, b0 = b;
  Mpz expected;
  mpz_sub(expected.z, Mpz(a).z, Mpz(b).z);
  mpz_abs(expected.z, expected.z);
  // BigAbsDiff may trim a and b, so the two checks after it take the sizes from the saved copies.
  const BigNum r = BigAbsDiff(a, b);
  fuzz::CheckResult("BigAbsDiff", r, expected.z);
  CheckTrimmedWhenSizesDiffer("BigAbsDiff a", a0, a, a0.Size != b0.Size);
  CheckTrimmedWhenSizesDiffer("BigAbsDiff b", b0, b, a0.Size != b0.Size);
}

void Mul(const BigNum& a, const BigNum& b, bool square) {
  Mpz expected(a);
  mpz_mul(expected.z, expected.z, Mpz(square ? a : b).z);
  BigNum p;
  // The square passes the same object twice, where equal values in two records would not show
  // BigMul that its operands are one.
  const int32_t status = square ? BigMul(a, a, p) : BigMul(a, b, p);
  FUZZ_CHECK(status == kStatusSuccess, "BigMul: status %d", status);
  fuzz::CheckResult(square ? "BigMul (square)" : "BigMul", p, expected.z);
}

void DivMod(BigNum a, BigNum b) {
  const BigNum a0 = a, b0 = b;
  Mpz va(a), vb(b);
  // Q and R start as records of their own with something in them.
  BigNum q = fuzz::FromMpz(Mpz(99ul).z, 2), r = fuzz::FromMpz(Mpz(12345ul).z);
  const int32_t status = BigDivMod(a, b, q, r);
  // Both operands must come back trimmed whatever their sizes, and also when the divisor is zero,
  // hence the check ahead of that branch.
  CheckLeftNormalized("BigDivMod A", a0, a);
  CheckLeftNormalized("BigDivMod B", b0, b);
  if (vb.Sign() == 0) {
    FUZZ_CHECK(status == kStatusZeroDivisor, "BigDivMod: status %d for a zero divisor", status);
    FUZZ_CHECK(q.Size == 1 && q.Digits == std::vector<uint8_t>{0} && r.Size == 1 &&
                   r.Digits == std::vector<uint8_t>{0},
               "BigDivMod: Q %s, R %s after division by zero", Describe(q).c_str(),
               Describe(r).c_str());
    // Returning here also keeps the zero divisor away from mpz_fdiv_qr, which would fault on it.
    return;
  }
  FUZZ_CHECK(status == kStatusSuccess, "BigDivMod: status %d", status);
  Mpz eq, er;
  mpz_fdiv_qr(eq.z, er.z, va.z, vb.z);
  fuzz::CheckResult("BigDivMod Q", q, eq.z);
  fuzz::CheckResult("BigDivMod R", r, er.z);
}

void Bitwise(BigNum a, BigNum b, int which) {
  const BigNum a0 = a, b0 = b;
  Mpz va(a), vb(b), expected;
  switch (which) {
    case 0: {
      // The complement depends on the record's length, not just its value: 00 0F becomes FF F0,
      // while 0F alone becomes F0. So it is checked byte by byte and not through GMP.
      const BigNum r = BigNot(a);
      FUZZ_CHECK(Same(a, a0), "BigNot: operand changed");
      FUZZ_CHECK(Consistent(r) && r.Size == a.Size, "BigNot: %s for %s", Describe(r).c_str(),
                 Describe(a).c_str());
      for (int32_t i = 0; i < a.Size; ++i)
        FUZZ_CHECK(r.Digits[i] == static_cast<uint8_t>(~a.Digits[i]), "BigNot: byte %d", i);
      // Leaves before the shared checks at the end, because BigNot must not trim its operand,
      // unlike the three other procedures.
      return;
    }
    case 1: {
      mpz_and(expected.z, va.z, vb.z);
      fuzz::CheckResult("BigAnd", BigAnd(a, b), expected.z);
      break;
    }
    case 2: {
      mpz_ior(expected.z, va.z, vb.z);
      const BigNum r = BigOr(a, b);
      // CheckResult would be wrong here, since it demands a normalized result. BigOr keeps the
      // longer operand's length as it was given: 00 00 05 with 02 gives 00 00 07, three bytes.
      FUZZ_CHECK(Consistent(r) && Mpz(r) == expected, "BigOr: wrong value %s", Describe(r).c_str());
      FUZZ_CHECK(r.Digits.size() == std::max(a0.Digits.size(), b0.Digits.size()),
                 "BigOr: %zu bytes for operands of %zu and %zu", r.Digits.size(), a0.Digits.size(),
                 b0.Digits.size());
      break;
    }
    default: {
      mpz_xor(expected.z, va.z, vb.z);
      fuzz::CheckResult("BigXor", BigXor(a, b), expected.z);
      break;
    }
  }
  CheckLeftNormalized("bytewise a", a0, a);
  CheckLeftNormalized("bytewise b", b0, b);
}

void Compare(BigNum a, BigNum b) {
  const int order = mpz_cmp(Mpz(a).z, Mpz(b).z);
  const bool sizesDiffered = a.Size != b.Size;
  struct {
    const char* name;
    bool (*procedure)(BigNum&, BigNum&);
    bool expected;
  } const comparisons[] = {
      {"BigEqual", BigEqual, order == 0},
      {"BigGreater", BigGreater, order > 0},
      {"BigLess", BigLess, order < 0},
  };
  for (const auto& c : comparisons) {
    // Each procedure gets fresh copies, as the one before may have trimmed its operands and hidden
    // the case of differing sizes.
    BigNum x = a, y = b;
    FUZZ_CHECK(c.procedure(x, y) == c.expected, "%s: wrong answer for %s and %s", c.name,
               Describe(a).c_str(), Describe(b).c_str());
    CheckTrimmedWhenSizesDiffer(c.name, a, x, sizesDiffered);
    CheckTrimmedWhenSizesDiffer(c.name, b, y, sizesDiffered);
  }
  BigNum z = a;
  FUZZ_CHECK(BigIsZero(z) == (Mpz(a).Sign() == 0), "BigIsZero: wrong answer for %s",
             Describe(a).c_str());
  // A record of one byte must come back as it was; any other Size must come back trimmed, whatever
  // the answer.
  FUZZ_CHECK(Same(z, a.Size != 1 ? Trimmed(a) : a), "BigIsZero: record %s became %s",
             Describe(a).c_str(), Describe(z).c_str());
}

void Housekeeping(const BigNum& a, fuzz::Input& in) {
  const Mpz va(a);
  const bool normalized = Normalized(a);
  {
    BigNum t = a;
    BigTrim(t);
    fuzz::CheckResult("BigTrim", t, va.z);
    BigNum c;
    BigCopy(a, c);
    FUZZ_CHECK(Same(c, a), "BigCopy: copy differs");
    BigRandomFill(c);
    // The random bytes cannot be predicted, so only the length is checked.
    FUZZ_CHECK(Consistent(c) && c.Size == a.Size, "BigRandomFill: %d bytes from %d", c.Size,
               a.Size);
    BigNum never;
    BigRandomFill(never);
    FUZZ_CHECK(never.Size == 0 && never.Digits.empty(), "BigRandomFill: wrote a new record");
  }
  // From 0 to 39, which can exceed the Size of a short operand. The order of reads from the input
  // is fixed: this count, then the addend byte, then the multiplier word; changing it changes what
  // existing inputs mean.
  const int32_t k = in.Byte() % 40;
  {
    BigNum t = a;
    BigShiftLeftBytes(t, k);
    Mpz expected;
    mpz_mul_2exp(expected.z, va.z, 8 * static_cast<unsigned>(k));
    // The Size grows by exactly k even for zero: one zero byte shifted by 3 must give four bytes.
    FUZZ_CHECK(Consistent(t) && Mpz(t) == expected && t.Size == a.Size + k,
               "BigShiftLeftBytes by %d: %s from %s", k, Describe(t).c_str(), Describe(a).c_str());
  }
  {
    BigNum t = a;
    BigShiftRightBytes(t, k);
    Mpz expected;
    mpz_fdiv_q_2exp(expected.z, va.z, 8 * static_cast<unsigned>(k));
    // Zero bytes above the top are kept, and at least one byte remains: Size 4 shifted by 10 gives
    // a single zero byte, not an empty record.
    FUZZ_CHECK(Consistent(t) && Mpz(t) == expected && t.Size == std::max(1, a.Size - k),
               "BigShiftRightBytes by %d: %s from %s", k, Describe(t).c_str(), Describe(a).c_str());
  }
  {
    const uint8_t v = in.Byte();
    const BigNum r = BigAddSmall(a, v);
    Mpz expected;
    mpz_add_ui(expected.z, va.z, v);
    FUZZ_CHECK(Consistent(r) && Mpz(r) == expected, "BigAddSmall %u: wrong value", v);
    // FF plus 1 takes a second byte; no addend of one byte can need more than that.
    FUZZ_CHECK(r.Size >= a.Size && r.Size <= a.Size + 1, "BigAddSmall: %d bytes from %d", r.Size,
               a.Size);
    if (normalized) FUZZ_CHECK(Normalized(r), "BigAddSmall: not normalized");
  }
  {
    const int32_t m = in.Word();
    const BigNum r = BigMulSmall(a, m);
    Mpz expected;
    mpz_mul_ui(expected.z, va.z, static_cast<unsigned long>(m));
    FUZZ_CHECK(Consistent(r) && Mpz(r) == expected, "BigMulSmall %d: wrong value %s from %s", m,
               Describe(r).c_str(), Describe(a).c_str());
    FUZZ_CHECK(r.Size >= a.Size, "BigMulSmall: %d bytes from %d", r.Size, a.Size);
    // Multiplying by 0 is left out because it keeps the length, as the next check requires: three
    // bytes become three zero bytes, which is not normalized.
    if (normalized && m >= 1) FUZZ_CHECK(Normalized(r), "BigMulSmall: not normalized");
    if (m == 0) FUZZ_CHECK(r.Size == a.Size, "BigMulSmall by 0: %d bytes from %d", r.Size, a.Size);
  }
}

// Second operands tied to the first: equal values held in other lengths, neighbours, and
// multiples plus a remainder (the cases where quotient estimates and borrows are tight).
void Relate(uint8_t relation, BigNum& a, BigNum& b, const BigNum& c) {
  Mpz va(a), vb(b);
  // The low three bits choose the relation and the higher bits vary it; 0, 6 and 7 leave the
  // operands independent.
  switch (relation % 8) {
    case 1:  // b equals a
      // The old b gives only its length here, which leaves 0 to 2 zero bytes above the new top.
      b = fuzz::FromMpz(va.z, b.Size % 3);
      break;
    case 2:  // b = a - 1 or a + 1
      mpz_sub_ui(vb.z, va.z, 1);
      // Records hold no sign, so for a = 0 the value -1 is replaced by 1. Bit 3 asks for a + 1
      // outright.
      if (relation & 8 || vb.Sign() < 0) mpz_add_ui(vb.z, va.z, 1);
      b = fuzz::FromMpz(vb.z, relation >> 6);
      break;
    case 3:    // a = b c + (b - 1)
    case 4:    // a = b c
    case 5: {  // a = b c + the low bytes of c
      Mpz vc(c), r;
      mpz_mul(va.z, vb.z, vc.z);
      // The largest remainder possible: b = 10 and c = 7 give a = 79, so the quotient is 7 and the
      // remainder 9. With b = 0 the remainder r stays 0 rather than going negative.
      if (relation % 8 == 3 && vb.Sign() > 0) mpz_sub_ui(r.z, vb.z, 1);
      // Takes the low 1 to 16 bytes of c. This may be b or more, and then the quotient comes out
      // above c.
      if (relation % 8 == 5) mpz_tdiv_r_2exp(r.z, vc.z, 8 * (1 + (relation >> 4)));
      mpz_add(va.z, va.z, r.z);
      a = fuzz::FromMpz(va.z, relation >> 6);
      break;
    }
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t op = in.Byte();
  const uint8_t relation = in.Byte();
  BigNum a = fuzz::TakeOperand(in);
  BigNum b = fuzz::TakeOperand(in);
  // The third operand is read only for the relations that use it; otherwise its bytes stay in the
  // input for Housekeeping's arguments.
  if (relation % 8 >= 3 && relation % 8 <= 5) {
    const BigNum c = fuzz::TakeOperand(in);
    Relate(relation, a, b, c);
  } else {
    Relate(relation, a, b, BigNum{});
  }
  switch (op % 13) {
    case 0:
      Add(a, b);
      break;
    case 1:
    case 2:
    case 3:
      // Maps 1, 2 and 3 to alias 0, 1 and 2.
      Sub(a, b, op % 13 - 1);
      break;
    case 4:
      AbsDiff(a, b);
      break;
    case 5:
    case 6:
      Mul(a, b, op % 13 == 6);
      break;
    case 7:
      DivMod(a, b);
      break;
    case 8:
    case 9:
    case 10:
    case 11:
      // Maps 8 to 11 to NOT, AND, OR and XOR.
      Bitwise(a, b, op % 13 - 8);
      break;
    default:
      // Compare works on copies, so Housekeeping still sees a with its zero bytes above the top.
      Compare(a, b);
      Housekeeping(a, in);
      break;
  }
  return 0;
}
