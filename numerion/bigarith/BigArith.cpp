// Allocation, normalization, copying, comparison and small-value steps on records.
#include "numerion/BigArith.h"

#include <algorithm>
#include <cassert>

#include "numerion/kernels/limb.h"

namespace {

// Compares two digit ranges of equal length from the top; the sign of a - b.
int CompareSameSize(const BigNum& a, const BigNum& b) {
  return bigarith::kernels::CompareBytes(a.Digits.data(), b.Digits.data(),
                                         static_cast<size_t>(a.Size));
}

// The order of a and b, trimming both in place first when their sizes differ.
int CompareTrimming(BigNum& a, BigNum& b) {
  if (a.Size != b.Size) {
    BigTrim(a);
    BigTrim(b);
    if (a.Size != b.Size) return a.Size < b.Size ? -1 : 1;
  }
  return CompareSameSize(a, b);
}

}  // namespace

void BigAlloc(BigNum& num, int32_t n) {
  assert(n >= 1);
  num.Digits.assign(static_cast<size_t>(n), 0);
  num.Size = n;
}

void BigTrim(BigNum& num) {
  if (num.Size < 2) return;
  int32_t size = num.Size;
  while (size > 1 && num.Digits[size - 1] == 0) --size;
  if (size == num.Size) return;  // the array already holds exactly Size bytes
  num.Size = size;
  num.Digits.resize(static_cast<size_t>(size));
}

void BigCopy(const BigNum& source, BigNum& destination) {
  if (&source == &destination) return;  // a vector cannot be assigned from its own range
  destination.Digits.assign(source.Digits.begin(), source.Digits.begin() + source.Size);
  destination.Size = source.Size;
}

bool BigIsZero(BigNum& num) {
  if (num.Size != 1) BigTrim(num);
  return num.Size == 1 && num.Digits[0] == 0;
}

bool BigEqual(BigNum& a, BigNum& b) {
  return CompareTrimming(a, b) == 0;
}

bool BigGreater(BigNum& a, BigNum& b) {
  return CompareTrimming(a, b) > 0;
}

bool BigLess(BigNum& a, BigNum& b) {
  return CompareTrimming(a, b) < 0;
}

void BigShiftLeftBytes(BigNum& num, int32_t k) {
  assert(k >= 0);
  if (k <= 0) return;
  num.Digits.insert(num.Digits.begin(), static_cast<size_t>(k), 0);
  num.Size += k;
}

void BigShiftRightBytes(BigNum& num, int32_t k) {
  assert(k >= 0);
  if (num.Size - k < 1) {
    BigAlloc(num, 1);
    return;
  }
  num.Digits.erase(num.Digits.begin(), num.Digits.begin() + k);
  num.Size -= k;
}

BigNum BigAddSmall(const BigNum& num, uint8_t v) {
  BigNum result;
  BigCopy(num, result);
  unsigned carry = v;
  for (int32_t i = 0; i < result.Size && carry != 0; ++i) {
    const unsigned t = result.Digits[i] + carry;
    result.Digits[i] = static_cast<uint8_t>(t);
    carry = t >> 8;
  }
  if (carry != 0) {
    result.Digits.push_back(1);
    ++result.Size;
  }
  return result;
}

BigNum BigMulSmall(const BigNum& num, int32_t m) {
  assert(m >= 0);
  BigNum result;
  result.Size = num.Size;
  result.Digits.resize(static_cast<size_t>(num.Size) + 8);  // room for the carry bytes
  const uint64_t factor = static_cast<uint32_t>(m);
  uint64_t carry = 0;
  for (int32_t i = 0; i < num.Size; ++i) {
    const uint64_t t = carry + num.Digits[i] * factor;
    result.Digits[i] = static_cast<uint8_t>(t);
    carry = t >> 8;
  }
  while (carry != 0) {
    result.Digits[result.Size++] = static_cast<uint8_t>(carry);
    carry >>= 8;
  }
  result.Digits.resize(static_cast<size_t>(result.Size));
  return result;
}
