// Decimal input and output, byte strings and hexadecimal output.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "numerion/BigArith.h"
#include "numerion/bigarith/BigLimbs.h"
#include "numerion/kernels/radix.h"
#include "numerion/kernels/radix_split.h"
#include "numerion/kernels/stop.h"

namespace {

// Texts up to this many digits (below 2^512) are read without a vector.
constexpr size_t kStackDigits = 19 * 8;

// The count of decimal digits at the front of text, eight at a time while all eight are.
size_t DigitPrefix(std::string_view text) {
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= text.size(); i += 8) {
      uint64_t x;
      std::memcpy(&x, text.data() + i, 8);
      // A byte below '0' borrows into its top bit after the subtraction, one above '9' sets
      // it after adding 0x46 (0x3A + 0x46 = 0x80); bytes of 0x80 and up have it already.
      const uint64_t below = x - 0x3030303030303030ULL, above = x + 0x4646464646464646ULL;
      if (((x | below | above) & 0x8080808080808080ULL) != 0) break;
    }
  }
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i;
}

}  // namespace

int32_t BigFromDecimal(std::string_view text, BigNum& num) {
  return bigarith::StatusOf([&]() -> int32_t {
    namespace k = bigarith::kernels;
    const size_t good = DigitPrefix(text);
    const auto digits = text.substr(0, good);
    const int32_t status = good == text.size() ? kStatusSuccess : kStatusNotADigit;
    // On a bad character num still gets the value of the digits before it. Short texts are
    // read into stack limbs and stored once; long ones are split on powers of ten.
    if (digits.size() <= kStackDigits) {
      bigarith::Limb v[k::FromDecimalLimbs(kStackDigits)];
      bigarith::StoreValue(v, k::FromDecimalInto(digits, v), num);
      return status;
    }
    BigAlloc(num, 1);
    bigarith::StoreNormalized(digits.size() > k::kFromDecimalSplitDigits
                                  ? k::FromDecimalSplit(digits)
                                  : k::FromDecimal(digits),
                              num);
    return status;
  });
}

std::string BigToByteString(const BigNum& num) {
  if (num.Size < 1) return {};
  std::string text(static_cast<size_t>(num.Size), '\0');
  std::reverse_copy(num.Digits.begin(), num.Digits.begin() + num.Size, text.begin());
  return text;
}

int32_t ByteStringToHex(std::string_view s, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.assign(2 * s.size(), '0');
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    out[2 * i] = kHex[b >> 4];
    out[2 * i + 1] = kHex[b & 15];
  }
  return kStatusSuccess;
}

std::string BigToDecimal(BigNum& p) {
  namespace kernels = bigarith::kernels;
  using bigarith::Limb;
  if (p.Size < 1) return {};
  // p itself is never touched: its digits are read into limbs, short numbers on the stack.
  const size_t bytes = bigarith::UsedBytes(p);
  constexpr size_t kShort =
      std::max(kernels::kToDecimalSplitLimbs, kernels::kToDecimalFractionLimbs);
  if (bytes <= kShort * kernels::kLimbBytes) {
    Limb a[kShort];
    bigarith::LoadBytes(p.Digits.data(), bytes, a);
    return kernels::ToDecimal(std::span(a, kernels::LimbsForBytes(bytes)));
  }
  return kernels::ToDecimalSplit(bigarith::LoadLimbs(p));
}
