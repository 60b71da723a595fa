// Non-negative integers of any size, held as base-256 digit bytes (index 0 least significant).
//
// Records are passed by reference; each procedure states which records it changes. Procedures
// that can fail return a status: 0 is success, -1 a larger subtrahend, -2 a character that is not
// a decimal digit, 11 division by zero, and ENOMEM when memory could not be had.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct BigNum {
  int32_t Size = 0;  // digit bytes in use; 0 only for a record nothing has written yet
  std::vector<uint8_t> Digits;
};

// Housekeeping.
void BigAlloc(BigNum& num, int32_t n);
void BigTrim(BigNum& num);
void BigRandomFill(BigNum& num);
void BigCopy(const BigNum& source, BigNum& destination);
bool BigIsZero(BigNum& num);
bool BigEqual(BigNum& a, BigNum& b);
bool BigGreater(BigNum& a, BigNum& b);
bool BigLess(BigNum& a, BigNum& b);
void BigShiftLeftBytes(BigNum& num, int32_t k);
void BigShiftRightBytes(BigNum& num, int32_t k);
BigNum BigAddSmall(const BigNum& num, uint8_t v);
BigNum BigMulSmall(const BigNum& num, int32_t m);

// Decimal input and hexadecimal output.
int32_t BigFromDecimal(std::string_view text, BigNum& num);
std::string BigToByteString(const BigNum& num);
int32_t ByteStringToHex(std::string_view s, std::string& out);

// Addition, subtraction and absolute difference.
int32_t BigAdd(BigNum& a, BigNum& b, BigNum& r);
int32_t BigSub(BigNum& a, BigNum& b, BigNum& r);
BigNum BigAbsDiff(BigNum& a, BigNum& b);

// Bytewise operations on the stored bytes.
BigNum BigNot(const BigNum& a);
BigNum BigAnd(BigNum& a, BigNum& b);
BigNum BigOr(BigNum& a, BigNum& b);
BigNum BigXor(BigNum& a, BigNum& b);

// Division with remainder and decimal output.
int32_t BigDivMod(BigNum& A, BigNum& B, BigNum& Q, BigNum& R);
std::string BigToDecimal(BigNum& p);

// Multiplication and power.
int32_t BigMul(const BigNum& A, const BigNum& B, BigNum& P);
int32_t BigPow(const BigNum& A, const BigNum& B, BigNum& P);

// Modular arithmetic.
int32_t BigPowMod(BigNum& A, BigNum& B, BigNum& M, BigNum& D);
int32_t BigModInverse(BigNum& A, BigNum& M, BigNum& X);
int32_t BigSubMod(BigNum& A, BigNum& B, BigNum& M, BigNum& D);
int32_t BigDivModular(BigNum& A, BigNum& B, BigNum& M, BigNum& D);
