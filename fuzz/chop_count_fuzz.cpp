// Lopfront's count argument on any text against the C library's reading of a base-10 number
// (white space, one sign, digits up to the first other character), brought into 32 bits.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dostools/Lopfront/ChopCount.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // strtoll stops at a NUL as the count's reader stops at any other non-digit.
  errno = 0;
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  const std::int32_t got = lopfront::parse_count(text);
  FUZZ_CHECK(got == value, "parse_count(\"%.80s\") = %d, expected %lld", text.c_str(), got, value);
  return 0;
}
