// libFuzzer entry for the command line's words: the bytes up to the first NUL are the file
// name, the rest the option. Aborts when an output name leaves its folder, keeps no "_", is
// not a tail of the input's name, or breaks a UTF-8 name; or when an option other than the
// three is taken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "monofy/monofy.h"

namespace {

// Well-formed UTF-8, checked by code point ranges.
bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : b >> 5 == 0x6 ? 2 : b >> 4 == 0xE ? 3 : b >> 3 == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if (next >> 6 != 0x2) return false;
      c = c << 6 | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = bytes.find('\0');
  const std::string_view name = bytes.substr(0, nul);
  const std::string option(nul == std::string_view::npos ? "" : bytes.substr(nul + 1));

  const std::string out = monofy::output_name(name);
  const std::size_t slash = name.rfind('/');
  const std::size_t first = slash == std::string_view::npos ? 0 : slash + 1;
  if (first >= name.size()) {
    check(out.empty());
  } else {
    check(out.size() > first && out.compare(0, first, name.substr(0, first)) == 0);
    check(out[first] == '_');
    const std::string_view rest = std::string_view(out).substr(first + 1);
    check(rest.size() < name.size() - first);
    check(name.substr(name.size() - rest.size()) == rest);
    check(!valid_utf8(name) || valid_utf8(out));
  }

  const std::string_view word = option.c_str();
  const bool known = word == "-l" || word == "-r" || word == "-mix";
  check(monofy::parse_option(option.c_str()).has_value() == known);
  return 0;
}
