// Decimal input, byte strings and hexadecimal output.
#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

#include "numerion/BigArith.h"
#include "numerion/BigLimbs.h"
#include "numerion/kernels/radix.h"
#include "numerion/kernels/radix_fast.h"

int32_t BigFromDecimal(std::string_view text, BigNum& num) {
  try {
    BigAlloc(num, 1);
    const auto bad =
        std::find_if(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; });
    const auto digits = text.substr(0, static_cast<size_t>(bad - text.begin()));
    // On a bad character num still gets the value of the digits before it. Long texts are
    // split on powers of ten; the one-limb-a-step reading is quicker below the threshold.
    namespace k = bigarith::kernels;
    bigarith::StoreNormalized(digits.size() > k::kFromDecimalFastDigits ? k::FromDecimalFast(digits)
                                                                        : k::FromDecimal(digits),
                              num);
    return bad == text.end() ? 0 : -2;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (const std::length_error&) {
    return ENOMEM;
  }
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
  return 0;
}
