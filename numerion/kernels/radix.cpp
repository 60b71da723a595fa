#include "numerion/kernels/radix.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "numerion/kernels/div1.h"
#include "numerion/kernels/mul1.h"
#include "numerion/kernels/rows.h"

namespace bigarith::kernels {

namespace {

// The value of eight digits in one word: pairs, then fours, then the eight, each a multiply
// and a shift across all the lanes at once instead of eight steps one after another.
inline Limb ParseEight(const char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    Limb x;
    std::memcpy(&x, p, 8);
    x -= 0x3030303030303030ULL;                         // the first digit in the low byte
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFULL;    // 0 .. 99 in every other byte
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFULL;  // 0 .. 9999 in two halves
    return (x * 10000 + (x >> 32)) & 0xFFFFFFFFULL;     // 0 .. 99999999
  } else {
    Limb v = 0;
    for (int i = 0; i < 8; ++i) v = v * 10 + static_cast<Limb>(p[i] - '0');
    return v;
  }
}

// The value of up to 19 digits.
Limb ParseChunk(const char* p, size_t len) {
  assert(len <= static_cast<size_t>(kDecimalChunkDigits));
  Limb v = 0;
  const size_t head = len % 8;
  for (size_t i = 0; i < head; ++i) {
    assert(p[i] >= '0' && p[i] <= '9');
    v = v * 10 + static_cast<Limb>(p[i] - '0');
  }
  for (size_t i = head; i < len; i += 8) v = v * 100'000'000 + ParseEight(p + i);
  return v;
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void WritePair(uint32_t x, char* out) {
  std::memcpy(out, kPairs + 2 * x, 2);
}

inline void WriteFour(uint32_t x, char* out) {
  WritePair(x / 100, out);
  WritePair(x % 100, out + 2);
}

// The 19 decimal digits of c < 10^19, leading zeros included: split into 3 + 8 + 8 digits and
// those into pairs, so the divisions by constants run side by side rather than in one chain.
void WriteChunk(Limb c, char* out) {
  constexpr Limb k16 = 10'000'000'000'000'000ULL;
  const auto top = static_cast<uint32_t>(c / k16);
  const Limb mid = c % k16;
  const auto hi = static_cast<uint32_t>(mid / 100'000'000),
             lo = static_cast<uint32_t>(mid % 100'000'000);
  out[0] = static_cast<char>('0' + top / 100);
  WritePair(top % 100, out + 1);
  WriteFour(hi / 10000, out + 3);
  WriteFour(hi % 10000, out + 7);
  WriteFour(lo / 10000, out + 11);
  WriteFour(lo % 10000, out + 15);
}

// Decimal digits of x >= 1.
size_t DigitCount(Limb x) {
  static constexpr Limb kPow10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};
  // 1233 / 4096 is just above log10(2): t is the count or one less.
  const size_t t = static_cast<size_t>(std::bit_width(x)) * 1233 >> 12;
  return t + (x >= kPow10[t] ? 1 : 0);
}

}  // namespace

size_t FromDecimalInto(std::string_view digits, Limb* v) {
  size_t n = 0;
  size_t first = digits.size() % kDecimalChunkDigits;
  if (first == 0) first = kDecimalChunkDigits;
  for (size_t pos = 0; pos < digits.size();) {
    const size_t len = pos == 0 ? std::min(first, digits.size()) : kDecimalChunkDigits;
    Limb carry = ParseChunk(digits.data() + pos, len);
    if (n > 8) {
      carry = Mul1(std::span(v, n), std::span<const Limb>(v, n), kDecimalChunk, carry);
    } else {
      // Short values inline: the call and its set-up would cost more than the few limbs.
      carry = MulRow(v, v, n, kDecimalChunk, carry);
    }
    if (carry != 0) v[n++] = carry;
    pos += len;
  }
  return n;
}

std::vector<Limb> FromDecimal(std::string_view digits) {
  std::vector<Limb> v(FromDecimalLimbs(digits.size()));
  v.resize(FromDecimalInto(digits, v.data()));
  return v;
}

std::string ToDecimal(std::span<Limb> a) {
  size_t n = NormLength(a);
  if (n == 0) return "0";
  static const Divisor1 kTen19(kDecimalChunk);
  const Limb d = kTen19.dnorm;  // 10^19 has its top bit set: no scaling needed
  const Limb inv = kTen19.inv;
  // The value in base 10^19, least significant first; short numbers keep it on the stack.
  const size_t room = n * 20 / 19 + 4;  // log_{10^19} 2^64 < 1.02
  constexpr size_t kStackChunks = 40;
  Limb stack[kStackChunks];
  std::unique_ptr<Limb[]> heap;
  Limb* chunks = stack;
  if (room > kStackChunks) {
    heap.reset(new Limb[room]);
    chunks = heap.get();
  }
  size_t count = 0;
  if (n == 1) {
    chunks[0] = a[0] % kDecimalChunk;
    chunks[1] = a[0] / kDecimalChunk;
    count = 2;
    a[0] = 0;
  } else if (n == 2) {
    // Below 2^128: one pass gives the low chunk and a quotient whose top limb is 0 or 1, a
    // single step then the other two.
    Limb r;
    const Limb q1 = Div2By1(0, a[1], d, inv, r);
    const Limb q0 = Div2By1(r, a[0], d, inv, chunks[0]);
    chunks[2] = Div2By1(q1, q0, d, inv, chunks[1]);
    count = 3;
    a[0] = a[1] = 0;
  } else {
    while (n > 0) {
      // Four divisions by 10^19 in one pass from the top: each quotient limb feeds the next
      // division at once, and the four independent remainder chains overlap in the pipeline.
      Limb r0 = 0, r1 = 0, r2 = 0, r3 = 0;
      for (size_t i = n; i-- > 0;) {
        Limb x = Div2By1(r0, a[i], d, inv, r0);
        x = Div2By1(r1, x, d, inv, r1);
        x = Div2By1(r2, x, d, inv, r2);
        a[i] = Div2By1(r3, x, d, inv, r3);
      }
      chunks[count] = r0;
      chunks[count + 1] = r1;
      chunks[count + 2] = r2;
      chunks[count + 3] = r3;
      count += 4;
      while (n > 0 && a[n - 1] == 0) --n;
    }
  }
  while (count > 1 && chunks[count - 1] == 0) --count;
  // The text at its final length at once: the top chunk's digits, then 19 for every other.
  const Limb top = chunks[count - 1];
  const size_t head = top == 0 ? 1 : DigitCount(top);
  std::string text(head + (count - 1) * kDecimalChunkDigits, '0');
  char* out = text.data();
  char first[kDecimalChunkDigits];
  WriteChunk(top, first);
  std::memcpy(out, first + kDecimalChunkDigits - head, head);
  out += head;
  for (size_t i = count - 1; i-- > 0;) {
    WriteChunk(chunks[i], out);
    out += kDecimalChunkDigits;
  }
  return text;
}

}  // namespace bigarith::kernels
