#include "numerion/kernels/radix.h"

#include <algorithm>

#include "numerion/kernels/div1.h"
#include "numerion/kernels/mul1.h"

namespace bigarith::kernels {

namespace {

Limb ParseChunk(std::string_view digits) {
  Limb v = 0;
  for (char c : digits) {
    assert(c >= '0' && c <= '9');
    v = v * 10 + static_cast<Limb>(c - '0');
  }
  return v;
}

// The 19 decimal digits of c < 10^19, leading zeros included, two digits per step.
void WriteChunk(Limb c, char* out) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  for (int k = kDecimalChunkDigits - 2; k >= 1; k -= 2) {
    const auto pair = static_cast<size_t>(c % 100) * 2;
    c /= 100;
    out[k] = kPairs[pair];
    out[k + 1] = kPairs[pair + 1];
  }
  out[0] = static_cast<char>('0' + c);
}

}  // namespace

std::vector<Limb> FromDecimal(std::string_view digits) {
  std::vector<Limb> v;
  // log2(10) < 3.33 bits per digit; one limb of slack keeps the loop from reallocating.
  v.reserve(digits.size() * 333 / 100 / kLimbBits + 2);
  size_t pos = 0;
  size_t first = digits.size() % kDecimalChunkDigits;
  if (first == 0) first = kDecimalChunkDigits;
  while (pos < digits.size()) {
    const size_t len = pos == 0 ? std::min(first, digits.size()) : kDecimalChunkDigits;
    const Limb chunk = ParseChunk(digits.substr(pos, len));
    const Limb multiplier = pos == 0 ? 0 : kDecimalChunk;
    const Limb carry = Mul1(v, v, multiplier, chunk);
    if (carry != 0) v.push_back(carry);
    pos += len;
  }
  return v;
}

std::string ToDecimal(std::span<Limb> a) {
  size_t n = NormLength(a);
  if (n == 0) return "0";
  static const Divisor1 kTen19(kDecimalChunk);
  const Limb d = kTen19.dnorm;  // 10^19 has its top bit set: no scaling needed
  const Limb inv = kTen19.inv;
  std::vector<Limb> chunks;
  chunks.reserve(n * 20 / 19 + 4);  // log_{10^19} 2^64 < 1.02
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
    chunks.insert(chunks.end(), {r0, r1, r2, r3});
    while (n > 0 && a[n - 1] == 0) --n;
  }
  while (chunks.size() > 1 && chunks.back() == 0) chunks.pop_back();
  std::string text = std::to_string(chunks.back());
  const size_t head = text.size();
  text.resize(head + (chunks.size() - 1) * kDecimalChunkDigits);
  char* out = text.data() + head;
  for (size_t i = chunks.size() - 1; i-- > 0;) {
    WriteChunk(chunks[i], out);
    out += kDecimalChunkDigits;
  }
  return text;
}

}  // namespace bigarith::kernels
