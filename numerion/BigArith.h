// Non-negative integers of any size, held as base-256 digit bytes (index 0 least significant).
//
// Records are passed by reference; each procedure states which records it changes and which
// statuses it returns. A result record must be a different record from the operands of the same
// call unless stated. Procedures that do not return a status and run out of memory throw
// std::bad_alloc.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "numerion/kernels/stop.h"

// Normalized: Size >= 1 and the top byte non-zero unless Size is 1. A record nothing has
// written yet has Size 0 and no bytes; it is not a number.
struct BigNum {
  int32_t Size = 0;  // digit bytes in use; Digits.size() always equals it
  std::vector<uint8_t> Digits;
};

// What the procedures that can fail return; the values are fixed (callers compare them).
inline constexpr int32_t kStatusSuccess = 0;
// BigSub: the subtrahend is larger than the minuend.
inline constexpr int32_t kStatusLargerSubtrahend = -1;
// BigSubMod: the modulus is zero (the same value).
inline constexpr int32_t kStatusZeroModulus = -1;
// BigFromDecimal: a character that is not a decimal digit.
inline constexpr int32_t kStatusNotADigit = -2;
// Division by zero, or an inverse that does not exist (the same value).
inline constexpr int32_t kStatusZeroDivisor = 11;
inline constexpr int32_t kStatusNoInverse = kStatusZeroDivisor;
// Memory could not be had, or the result would not fit a record.
inline constexpr int32_t kStatusNoMemory = ENOMEM;
// The work was stopped on request (BigRequestStop) before it ended; the result records then
// hold nothing meaningful. Procedures without a status throw BigStopped instead.
inline constexpr int32_t kStatusStopped = ECANCELED;

// --- Stopping long work. Any thread may ask the procedure running on another to stop: its long
// loops look at the request where nothing they were given is half-written. It holds until
// cleared.
using BigStopped = bigarith::kernels::Stopped;
inline void BigRequestStop() {
  bigarith::kernels::RequestStop();
}
inline void BigClearStop() {
  bigarith::kernels::ClearStop();
}

// --- Housekeeping.

// num := n zero bytes (n >= 1).
void BigAlloc(BigNum& num, int32_t n);
// Drops zero bytes at the top, keeping at least one.
void BigTrim(BigNum& num);
// Replaces every byte with a random one; Size stays (a never-assigned record is left alone).
void BigRandomFill(BigNum& num);
void BigCopy(const BigNum& source, BigNum& destination);
// The zero test and comparisons trim their operands in place: the zero test when Size is not
// 1, the comparisons when the two sizes differ.
bool BigIsZero(BigNum& num);
bool BigEqual(BigNum& a, BigNum& b);
bool BigGreater(BigNum& a, BigNum& b);
bool BigLess(BigNum& a, BigNum& b);
// num := num * 256^k; zero becomes k + 1 zero bytes.
void BigShiftLeftBytes(BigNum& num, int32_t k);
// num := num div 256^k; one zero byte when k >= Size.
void BigShiftRightBytes(BigNum& num, int32_t k);
// num + v; num unchanged.
BigNum BigAddSmall(const BigNum& num, uint8_t v);
// num * m for 0 <= m <= 65535, at least num.Size bytes; num unchanged.
BigNum BigMulSmall(const BigNum& num, int32_t m);

// --- Decimal input and hexadecimal output.

// num := the value of text (digits only; empty text is zero), normalized. Changes num only.
// kStatusNotADigit at the first other character, num then holding the value of the digits
// before it; kStatusNoMemory.
int32_t BigFromDecimal(std::string_view text, BigNum& num);
// One character per byte, most significant first; empty for a never-assigned record.
std::string BigToByteString(const BigNum& num);
// out := two capital hexadecimal digits per character of s. Always kStatusSuccess.
int32_t ByteStringToHex(std::string_view s, std::string& out);

// --- Addition, subtraction and absolute difference.

// r := a + b in max(a.Size, b.Size) bytes, one more when a carry leaves the top. a and b are
// left exactly as they were. Always kStatusSuccess.
int32_t BigAdd(BigNum& a, BigNum& b, BigNum& r);
// r := a - b, normalized; r may be a or b. kStatusLargerSubtrahend when a < b, r then
// untouched. a and b are trimmed when their sizes differ.
int32_t BigSub(BigNum& a, BigNum& b, BigNum& r);
// |a - b|, normalized; a and b are trimmed when their sizes differ.
BigNum BigAbsDiff(BigNum& a, BigNum& b);

// --- Bytewise operations on the stored bytes.

// Every stored byte complemented: exactly a.Size bytes, zero bytes at the top kept.
BigNum BigNot(const BigNum& a);
// a AND b, a XOR b: normalized. a OR b: max(a.Size, b.Size) bytes, so normalized when the
// operands are. All three leave a and b normalized.
BigNum BigAnd(BigNum& a, BigNum& b);
BigNum BigOr(BigNum& a, BigNum& b);
BigNum BigXor(BigNum& a, BigNum& b);

// --- Division with remainder and decimal output.

// Q := A div B, R := A mod B, both normalized; A and B are trimmed in place. kStatusZeroDivisor
// when B is zero, Q and R then zero; kStatusNoMemory. Q and R must be distinct from each other
// and from A and B.
int32_t BigDivMod(BigNum& A, BigNum& B, BigNum& Q, BigNum& R);
// Decimal digits without leading zeros ("0" for zero; empty for a never-assigned record).
// p is left as it was, Size included.
std::string BigToDecimal(BigNum& p);

// --- Multiplication and power.

// P := A * B, normalized; A and B are left as they were and may be the same record (a square).
// Always kStatusSuccess: a product whose limbs or record cannot be had throws std::bad_alloc
// (std::length_error past a record's size) before P is assigned; callers report it as
// kStatusNoMemory.
int32_t BigMul(const BigNum& A, const BigNum& B, BigNum& P);
// P := A ^ B, normalized (A ^ 0 = 1 for every A, zero included); A and B are left as they were.
// kStatusNoMemory, P then unspecified, when the power would not fit a record or memory.
int32_t BigPow(const BigNum& A, const BigNum& B, BigNum& P);

// --- Modular arithmetic. Each trims the records it reads the values of.

// D := A ^ B mod M (1 when B is zero, for every M); A and M are trimmed. kStatusZeroDivisor
// when M is zero, D then zero; kStatusNoMemory.
int32_t BigPowMod(BigNum& A, BigNum& B, BigNum& M, BigNum& D);
// X := the inverse of A modulo M, in 1 .. M - 1 (1 when A is 1, or when M is 1 and A is not
// zero). kStatusNoInverse when A or M is zero or they have a common factor, X then 1;
// kStatusNoMemory.
int32_t BigModInverse(BigNum& A, BigNum& M, BigNum& X);
// D := (A - B) mod M in 0 .. M - 1, A and B compared as numbers. kStatusZeroModulus when M is
// zero, D then untouched; kStatusNoMemory.
int32_t BigSubMod(BigNum& A, BigNum& B, BigNum& M, BigNum& D);
// D := A / B mod M, the product of A by the inverse of B. The statuses of BigModInverse (B has
// no inverse modulo M) and of BigDivMod; kStatusNoMemory.
int32_t BigDivModular(BigNum& A, BigNum& B, BigNum& M, BigNum& D);

// --- Primality.

// True when n passed `trials` strong-pseudoprime trials with random bases (a probable prime);
// false when a trial proved n composite, or when trials <= 0.
bool IsProbablePrime(const BigNum& n, int32_t trials);
