// Decimal text in and out against GMP: BigFromDecimal on any text (and on a long repetition of
// it, which reaches the fast conversions), BigToDecimal of what it read and of the input's
// bytes as a record with zero bytes above the top, and the hexadecimal form of both.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/BigOperands.h"

namespace {

using fuzz::Describe;
using fuzz::Mpz;

std::string Hex(const BigNum& n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = n.Digits.size(); i-- > 0;) {
    out += kDigits[n.Digits[i] >> 4];
    out += kDigits[n.Digits[i] & 15];
  }
  return out;
}

// Decimal output leaves the record as it was; byte string and hexadecimal forms follow its bytes.
void CheckOutput(BigNum n) {
  const BigNum before = n;
  const Mpz value(n);
  const std::string text = BigToDecimal(n);
  FUZZ_CHECK(fuzz::Same(n, before), "BigToDecimal: record changed from %s to %s",
             Describe(before).c_str(), Describe(n).c_str());
  const std::string expected = fuzz::Decimal(value.z);
  FUZZ_CHECK(text == expected, "BigToDecimal of %s: \"%.200s\", expected \"%.200s\"",
             Describe(n).c_str(), text.c_str(), expected.c_str());

  const std::string bytes = BigToByteString(n);
  FUZZ_CHECK(bytes.size() == n.Digits.size(), "BigToByteString: %zu characters for %d bytes",
             bytes.size(), n.Size);
  std::string hex = "stale";
  FUZZ_CHECK(ByteStringToHex(bytes, hex) == kStatusSuccess, "ByteStringToHex: status not 0");
  FUZZ_CHECK(hex == Hex(n), "ByteStringToHex of %s: \"%.200s\"", Describe(n).c_str(), hex.c_str());
}

void CheckInput(std::string_view text) {
  const size_t digits = text.find_first_not_of("0123456789");
  const std::string_view valid = text.substr(0, digits);
  Mpz expected;
  if (!valid.empty()) mpz_set_str(expected.z, std::string(valid).c_str(), 10);

  BigNum n = fuzz::FromMpz(Mpz(77ul).z, 3);  // a record already in use
  const int32_t status = BigFromDecimal(text, n);
  FUZZ_CHECK(status == (digits == std::string_view::npos ? kStatusSuccess : kStatusNotADigit),
             "BigFromDecimal: status %d, first non-digit at %zu", status, digits);
  // On -2 the record holds the value of the digits before the first other character.
  fuzz::CheckResult("BigFromDecimal", n, expected.z);
  if (status == kStatusSuccess) CheckOutput(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckInput(text);

  // The same text repeated to up to about 40,000 characters.
  if (size > 0 && size <= 2048) {
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i) sum += data[i];
    const size_t times = 1 + sum % (40000 / size);
    std::string longer;
    for (size_t i = 0; i < times; ++i) longer.append(text);
    CheckInput(longer);
  }

  // A short input starting with 0xFE, repeated into a record of about 80,000 bytes, there and
  // back: long enough for the conversions that split their work over threads.
  if (size >= 2 && size <= 64 && data[0] == 0xFE) {
    BigNum big;
    for (size_t i = 0; big.Digits.size() < 80000; ++i)
      big.Digits.push_back(data[1 + i % (size - 1)]);
    big.Size = static_cast<int32_t>(big.Digits.size());
    const Mpz value(big);
    const std::string text = BigToDecimal(big);
    FUZZ_CHECK(text == fuzz::Decimal(value.z), "BigToDecimal of a long record");
    BigNum back;
    FUZZ_CHECK(BigFromDecimal(text, back) == kStatusSuccess, "BigFromDecimal of a long text");
    fuzz::CheckResult("BigFromDecimal (long)", back, value.z);
  }

  // The bytes as a record, zero bytes at the top kept (zero held in many bytes included).
  BigNum raw;
  raw.Size = static_cast<int32_t>(size);
  raw.Digits.assign(data, data + size);
  if (size == 0) {
    FUZZ_CHECK(BigToDecimal(raw).empty() && BigToByteString(raw).empty(),
               "a never-assigned record gives text");
  } else {
    CheckOutput(raw);
  }
  return 0;
}
