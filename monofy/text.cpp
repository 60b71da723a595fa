#include <cstring>

#include "monofy/monofy.h"

namespace monofy {

namespace {

constexpr const char* kBannerLines[] = {
    "      ▄█▀▀▀ █▀█▀█ █▀▀█ █▀▀▄ █▀▀█ ▄▀▀▄",  //
    "      ▀▄▄     █   █▄   █  █ █▄   █  █",  //
    "         ▀▄   █   █▀   █▀▀▄ █▀   █  █",  //
    "      ▄▄▄█▀  ▄█▄  █▄▄█ █  █ █▄▄█ ▀▄▄▀",  //
    "      **************to***************",  //
    "         ▄█ █▄  ▄▀▀▀▄  █   █▀ ▄▀▀▀▄",    //
    "         █▀█▀█  █   █  ██  █  █   █",    //
    "         █   █  █   █  █ █ █  █   █",    //
    "         █   █  █   █  █  ██  █   █",    //
    "        ▄█   █▄ ▀▄▄▄▀ ▄█   █  ▀▄▄▄▀",    //
    "      -------------------------------",  //
};

// The art uses only these three blocks; everything else is ASCII.
std::string to_cp437(std::string_view utf8) {
  struct Block {
    std::string_view utf8;
    char cp437;
  };
  constexpr Block kBlocks[] = {{"█", '\xDB'}, {"▄", '\xDC'}, {"▀", '\xDF'}};
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    bool mapped = false;
    for (const Block& b : kBlocks) {
      if (utf8.substr(i, b.utf8.size()) == b.utf8) {
        out += b.cp437;
        i += b.utf8.size();
        mapped = true;
        break;
      }
    }
    if (!mapped) out += utf8[i++];
  }
  return out;
}

constexpr char32_t kBroken = 0xFFFFFFFF;

// The length of the UTF-8 sequence that starts `s`, and its code point. A byte that starts no
// sequence, or the well-formed start of one that breaks off, is taken as one character too,
// with no code point (kBroken).
std::size_t sequence(std::string_view s, char32_t* code_point) {
  const auto lead = static_cast<unsigned char>(s[0]);
  *code_point = kBroken;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range; it is narrower for some
  char32_t value = 0;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  std::size_t i = 1;
  for (; i < length && i < s.size(); ++i) {
    const auto next = static_cast<unsigned char>(s[i]);
    if (next < low || next > high) return i;
    value = value << 6 | (next & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  if (i == length) *code_point = value;
  return i;
}

// Marks that a reader sees as part of the character before them.
bool combines(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F);
}

}  // namespace

std::string banner(bool utf8) {
  std::string text = "\n";
  for (const char* line : kBannerLines) {
    text += '\n';
    text += utf8 ? std::string(line) : to_cp437(line);
  }
  return text;
}

std::string usage(bool after_bad_argument) {
  std::string text = after_bad_argument ? "\n" : "\n\n";
  text +=
      "HELP: monofy filename [option]"
      "\n\nOption:"
      "\n -l    :use left channel"
      "\n -r    :use right channel"
      "\n -mix  :mix left and right channel";
  return text;
}

std::optional<Mode> parse_option(const char* option) {
  if (option == nullptr || std::strcmp(option, "-mix") == 0) return Mode::mix;
  if (std::strcmp(option, "-l") == 0) return Mode::left;
  if (std::strcmp(option, "-r") == 0) return Mode::right;
  return std::nullopt;
}

std::string output_name(std::string_view input) {
  std::size_t slash = input.rfind('/');
  std::size_t first = slash == std::string_view::npos ? 0 : slash + 1;
  if (first >= input.size()) return {};
  char32_t code_point = 0;
  std::size_t end = first + sequence(input.substr(first), &code_point);
  while (code_point != kBroken && end < input.size()) {
    char32_t next = 0;
    std::size_t length = sequence(input.substr(end), &next);
    if (next == kBroken || !combines(next)) break;
    end += length;
  }
  std::string name(input.substr(0, first));
  name += '_';
  name += input.substr(end);
  return name;
}

}  // namespace monofy
