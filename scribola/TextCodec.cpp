#include "scribola/TextCodec.h"

namespace scribola {
namespace {

constexpr char32_t kEscapeBase = 0xF700;

unsigned Byte(std::string_view s, size_t i) {
  return static_cast<unsigned char>(s[i]);
}

bool Continuation(std::string_view s, size_t i) {
  return i < s.size() && (Byte(s, i) & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at i (1 to 4), or 0 when the byte there starts none.
// Overlong forms, surrogates and code points past U+10FFFF are not well formed.
size_t SequenceLength(std::string_view s, size_t i, char32_t& cp) {
  unsigned b = Byte(s, i);
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t len;
  char32_t min;
  if ((b & 0xE0) == 0xC0) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  for (size_t k = 1; k < len; ++k) {
    if (!Continuation(s, i + k)) return 0;
    cp = (cp << 6) | (Byte(s, i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool IsEscape(char32_t cp) {
  return cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Only ever called for escapes, which are three-byte sequences.
  out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
  out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
  out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

}  // namespace

std::string BoxFromBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    // Plain ASCII runs need no decoding.
    size_t run = i;
    while (run < bytes.size() && Byte(bytes, run) < 0x80) ++run;
    if (run > i) {
      out.append(bytes.substr(i, run - i));
      i = run;
      continue;
    }
    char32_t cp;
    size_t len = SequenceLength(bytes, i, cp);
    // An escape character already in the file is escaped byte by byte, so the way back is
    // unambiguous.
    if (len == 0 || IsEscape(cp)) {
      AppendUtf8(out, kEscapeBase + Byte(bytes, i));
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string BytesFromBox(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    size_t len = SequenceLength(text, i, cp);
    if (len == 0) {
      out.push_back(text[i]);
      ++i;
    } else if (IsEscape(cp)) {
      out.push_back(static_cast<char>(cp - kEscapeBase));
      i += len;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

int64_t CountCharacters(std::string_view text) {
  int64_t count = 0;
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    size_t len = SequenceLength(text, i, cp);
    i += len == 0 ? 1 : len;
    ++count;
  }
  return count;
}

}  // namespace scribola
