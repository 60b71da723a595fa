// scribola's mapping between file bytes and box text on any bytes: the way back gives the same
// bytes, the box text is always valid UTF-8, valid text without escape characters comes through
// unchanged, and the character count is one per code point or stray byte.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzInput.h"
#include "scribola/TextCodec.h"

namespace {

// Length of the well-formed UTF-8 sequence at i, or 0 (after the table of well-formed byte
// sequences: the second byte's range depends on the first).
size_t WellFormed(std::string_view s, size_t i, uint32_t& cp) {
  auto at = [&](size_t k) -> unsigned { return static_cast<unsigned char>(s[k]); };
  const unsigned b0 = at(i);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t len;
  unsigned lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (size_t k = 2; k < len; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  cp = b0 & (0xFF >> (len + 1));
  for (size_t k = 1; k < len; ++k) cp = cp << 6 | (at(i + k) & 0x3F);
  return len;
}

bool IsEscape(uint32_t cp) {
  return cp >= 0xF780 && cp <= 0xF7FF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Walk the input: is it valid, does it hold escape characters, how many characters.
  bool valid = true, escapes = false;
  int64_t characters = 0;
  for (size_t i = 0; i < size; ++characters) {
    uint32_t cp = 0;
    const size_t len = WellFormed(bytes, i, cp);
    if (len == 0) {
      valid = false;
      ++i;
    } else {
      escapes = escapes || IsEscape(cp);
      i += len;
    }
  }
  FUZZ_CHECK(scribola::CountCharacters(bytes) == characters, "CountCharacters: %lld, expected %lld",
             static_cast<long long>(scribola::CountCharacters(bytes)),
             static_cast<long long>(characters));

  const std::string box = scribola::BoxFromBytes(bytes);
  FUZZ_CHECK(scribola::BytesFromBox(box) == bytes, "BytesFromBox(BoxFromBytes(x)) is not x");
  if (valid && !escapes) FUZZ_CHECK(box == bytes, "valid text did not come through unchanged");

  for (size_t i = 0; i < box.size();) {
    uint32_t cp = 0;
    const size_t len = WellFormed(box, i, cp);
    FUZZ_CHECK(len != 0, "box text not valid UTF-8 at byte %zu", i);
    i += len;
  }

  // Any box text, valid or not, comes back out without a crash, escapes turned into bytes.
  const std::string out = scribola::BytesFromBox(bytes);
  FUZZ_CHECK(out.size() <= size, "BytesFromBox grew the text");
  return 0;
}
