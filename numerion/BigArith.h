// Non-negative integers of any size, held as base-256 digit bytes (index 0 least significant).
//
// Records are passed by reference; each procedure states which records it changes. A result
// record must be a different record from the operands of the same call unless stated. Procedures
// that can fail return a status: 0 is success, -1 a larger subtrahend, -2 a character that is
// not a decimal digit, 11 division by zero, and ENOMEM when memory could not be had.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Normalized: Size >= 1 and the top byte non-zero unless Size is 1. A record nothing has
// written yet has Size 0 and no bytes; it is not a number.
struct BigNum {
  int32_t Size = 0;  // digit bytes in use; Digits.size() always equals it
  std::vector<uint8_t> Digits;
};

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

// num := the value of text (digits only; empty text is zero), normalized. Status -2 at the
// first other character, num then holding the value of the digits before it.
int32_t BigFromDecimal(std::string_view text, BigNum& num);
// One character per byte, most significant first; empty for a never-assigned record.
std::string BigToByteString(const BigNum& num);
// out := two capital hexadecimal digits per character of s. Always 0.
int32_t ByteStringToHex(std::string_view s, std::string& out);

// --- Addition, subtraction and absolute difference.

// r := a + b in max(a.Size, b.Size) bytes, one more when a carry leaves the top. a and b are
// left exactly as they were. Always 0.
int32_t BigAdd(BigNum& a, BigNum& b, BigNum& r);
// r := a - b, normalized; r may be a or b. -1 when a < b, r then untouched. a and b are
// trimmed when their sizes differ.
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

// Q := A div B, R := A mod B, both normalized; A and B are trimmed in place. 11 when B is
// zero, Q and R then zero. Q and R must be distinct from each other and from A and B.
int32_t BigDivMod(BigNum& A, BigNum& B, BigNum& Q, BigNum& R);
// Decimal digits without leading zeros ("0" for zero; empty for a never-assigned record).
// p is left as it was, Size included.
std::string BigToDecimal(BigNum& p);

// Multiplication and power.
int32_t BigMul(const BigNum& A, const BigNum& B, BigNum& P);
int32_t BigPow(const BigNum& A, const BigNum& B, BigNum& P);

// Modular arithmetic.
int32_t BigPowMod(BigNum& A, BigNum& B, BigNum& M, BigNum& D);
int32_t BigModInverse(BigNum& A, BigNum& M, BigNum& X);
int32_t BigSubMod(BigNum& A, BigNum& B, BigNum& M, BigNum& D);
int32_t BigDivModular(BigNum& A, BigNum& B, BigNum& M, BigNum& D);

// Primality.

// True when n passed `trials` strong-pseudoprime trials with random bases (a probable prime);
// false when a trial proved n composite, or when trials <= 0.
bool IsProbablePrime(const BigNum& n, int32_t trials);
