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
  std::vector<Limb> chunks;
  chunks.reserve(n * 20 / 19 + 1);  // log_{10^19} 2^64 < 1.02
  while (n > 0) {
    chunks.push_back(DivRem1(a.first(n), a.first(n), kTen19));
    if (a[n - 1] == 0) --n;
  }
  std::string text = std::to_string(chunks.back());
  const size_t head = text.size();
  text.resize(head + (chunks.size() - 1) * kDecimalChunkDigits);
  char* out = text.data() + head;
  for (size_t i = chunks.size() - 1; i-- > 0;) {
    Limb c = chunks[i];
    for (int k = kDecimalChunkDigits; k-- > 0;) {
      out[k] = static_cast<char>('0' + c % 10);
      c /= 10;
    }
    out += kDecimalChunkDigits;
  }
  return text;
}

}  // namespace bigarith::kernels
