// Lopfront's count argument on any text against the C library's reading of a base-10 number
// (white space, one sign, digits up to the first other character): the same value when it fits
// in 32 bits, nothing when it does not.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "dostools/Lopfront/ChopCount.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // strtoll stops at a NUL as the count's reader stops at any other non-digit; past its own
  // range it says so in errno.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  const bool fits = errno != ERANGE && value >= INT32_MIN && value <= INT32_MAX;
  const std::optional<std::int32_t> got = lopfront::parse_count(text);
  if (!fits) {
    FUZZ_CHECK(!got, "parse_count(\"%.80s\") = %d for a value past 32 bits", text.c_str(),
               got.value_or(0));
  } else {
    FUZZ_CHECK(got && *got == value, "parse_count(\"%.80s\") = %s, expected %lld", text.c_str(),
               got ? std::to_string(*got).c_str() : "nothing", value);
  }
  return 0;
}
