#include "numerion/kernels/radix.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "numerion/kernels/add.h"
#include "numerion/kernels/div1.h"
#include "numerion/kernels/divmod.h"
#include "numerion/kernels/mul.h"
#include "numerion/kernels/mul1.h"
#include "numerion/kernels/rows.h"
#include "numerion/kernels/tune.h"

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

namespace {

// Chunks enough for a value of n limbs, top limb non-zero: 63.1 bits or fewer per chunk.
size_t ChunksFor(std::span<const Limb> x) {
  const size_t bits = kLimbBits * (x.size() - 1) + static_cast<size_t>(std::bit_width(x.back()));
  return (bits * 10 + 630) / 631;
}
static_assert((kLimbBits * kToDecimalFractionLimbs * 10 + 630) / 631 <= kToDecimalFractionChunks);

// ceil(2^(64 (2m + 1)) / 10^(19 m)) for m = 1 .. kToDecimalFractionChunks, made once: enough
// precision that x times it, for any x < 10^(19 m), is x / 10^(19 m) to within a quarter of
// 10^(-19 m).
const std::vector<Limb>& ChunkReciprocal(size_t m) {
  static const std::vector<std::vector<Limb>> table = [] {
    std::vector<std::vector<Limb>> t(kToDecimalFractionChunks + 1);
    std::vector<Limb> p = {1};
    for (size_t i = 1; i <= kToDecimalFractionChunks; ++i) {
      const Limb carry = Mul1(p, p, kDecimalChunk);
      if (carry != 0) p.push_back(carry);
      std::vector<Limb> num(2 * i + 2, 0);
      num.back() = 1;
      std::vector<Limb> q(num.size() - p.size() + 1), r(p.size());
      DivMod(q, r, num, p);
      if (NormLength(r) != 0) Add1(q, 1);
      q.resize(NormLength(q));
      t[i] = std::move(q);
    }
    return t;
  }();
  return table[m];
}

// chunks[0, m) := x < 10^(19 m) in base 10^19, least significant first, by products alone:
// f = x / 10^(19 m) as a binary fraction rounded up, then m times f := f 10^19, whose integer
// part is the next chunk. Rounding up keeps every integer part exact while the error stays
// below the weight of the last chunk still to come, so f loses a limb each step.
void FractionChunks(std::span<const Limb> x, size_t m, Limb* chunks) {
  assert(m >= 1 && m <= kToDecimalFractionChunks);
  const size_t n = NormLength(x);
  if (n == 0) {
    std::fill(chunks, chunks + m, Limb{0});
    return;
  }
  const std::vector<Limb>& rec = ChunkReciprocal(m);
  const size_t s = 2 * m + 1;  // fraction limbs of x rec
  constexpr size_t kRoom = 3 * kToDecimalFractionChunks + 4;
  Limb prod[kRoom];
  const size_t len = std::max(s, n + rec.size());
  assert(len <= kRoom);
  std::fill(prod + n + rec.size(), prod + len, Limb{0});
  Mul(std::span(prod, n + rec.size()), x.first(n), rec);
  assert(NormLength(std::span<const Limb>(prod, len)) <= s);  // x < 10^(19 m): no integer part
  size_t keep = m + 1;  // 2^(-64 keep) is at most a quarter of 10^(-19 m)
  Limb* f = prod + s - keep;
  [[maybe_unused]] Limb over = Add1(std::span(f, keep), 1);
  assert(over == 0);
  for (size_t j = m; j-- > 0;) {
    chunks[j] = keep > 8 ? Mul1(std::span(f, keep), std::span<const Limb>(f, keep), kDecimalChunk)
                         : MulRow(f, f, keep, kDecimalChunk);
    if (j == 0) break;
    // j chunks to come: j + 1 limbs keep each rounding far below the last one's weight.
    ++f;
    --keep;
    over = Add1(std::span(f, keep), 1);
    assert(over == 0);
  }
}

// Appends chunks[0, count) (most significant last) as text of at least width digits.
void AppendChunks(const Limb* chunks, size_t count, size_t width, std::string& out) {
  while (count > 1 && chunks[count - 1] == 0) --count;
  const Limb top = chunks[count - 1];
  const size_t head = top == 0 ? 1 : DigitCount(top);
  const size_t digits = head + (count - 1) * kDecimalChunkDigits;
  const size_t zeros = width > digits ? width - digits : 0;
  const size_t at = out.size();
  out.resize(at + zeros + digits, '0');
  char* p = out.data() + at + zeros;
  char first[kDecimalChunkDigits];
  WriteChunk(top, first);
  std::memcpy(p, first + kDecimalChunkDigits - head, head);
  p += head;
  for (size_t i = count - 1; i-- > 0;) {
    WriteChunk(chunks[i], p);
    p += kDecimalChunkDigits;
  }
}

// Appends the text of a (normalized, at least three limbs), one division by 10^19 per limb and
// chunk; a comes back zero.
void AppendByDivisions(std::span<Limb> a, size_t width, std::string& out) {
  static const Divisor1 kTen19(kDecimalChunk);
  const Limb d = kTen19.dnorm;  // 10^19 has its top bit set: no scaling needed
  const Limb inv = kTen19.inv;
  size_t n = a.size();
  std::vector<Limb> chunks(n * 20 / 19 + 4);  // log_{10^19} 2^64 < 1.02
  size_t count = 0;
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
  AppendChunks(chunks.data(), count, width, out);
}

// Appends the text of a, normalized, with at least width digits (zeros in front); a may be
// overwritten.
void AppendDecimalOf(std::span<Limb> a, size_t width, std::string& out) {
  const size_t n = a.size();
  Limb chunks[kToDecimalFractionChunks];
  if (n == 0) {
    chunks[0] = 0;
    AppendChunks(chunks, 1, width, out);
    return;
  }
  if (n == 1) {
    chunks[0] = a[0] % kDecimalChunk;
    chunks[1] = a[0] / kDecimalChunk;
    AppendChunks(chunks, 2, width, out);
    return;
  }
  if (n == 2) {
    // Below 2^128: one pass gives the low chunk and a quotient whose top limb is 0 or 1, a
    // single step then the other two.
    static const Divisor1 kTen19(kDecimalChunk);
    const Limb d = kTen19.dnorm, inv = kTen19.inv;
    Limb r;
    const Limb q1 = Div2By1(0, a[1], d, inv, r);
    const Limb q0 = Div2By1(r, a[0], d, inv, chunks[0]);
    chunks[2] = Div2By1(q1, q0, d, inv, chunks[1]);
    AppendChunks(chunks, 3, width, out);
    return;
  }
  const size_t m = ChunksFor(a);
  if (m <= kToDecimalFractionChunks) {
    FractionChunks(a, m, chunks);
    AppendChunks(chunks, m, width, out);
    return;
  }
  AppendByDivisions(a, width, out);
}

}  // namespace

void AppendDecimal(std::span<const Limb> a, size_t width, std::string& out) {
  const size_t n = NormLength(a);
  if (n <= kToDecimalFractionChunks) {
    Limb copy[kToDecimalFractionChunks];
    std::copy_n(a.begin(), n, copy);
    AppendDecimalOf(std::span(copy, n), width, out);
    return;
  }
  std::vector<Limb> copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n));
  AppendDecimalOf(copy, width, out);
}

std::string ToDecimal(std::span<Limb> a) {
  std::string text;
  AppendDecimalOf(a.first(NormLength(a)), 1, text);
  return text;
}

}  // namespace bigarith::kernels
