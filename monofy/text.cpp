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
  std::string name(input);
  name[first] = '_';
  return name;
}

}  // namespace monofy
