#include "scribola/TextCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace scribola {
namespace {

TEST(TextCodec, ValidTextPassesThroughUnchanged) {
  for (std::string t : {std::string(""), std::string("ab\r\ncd\n"), std::string("accènti € ✓ 𝄞"),
                        std::string("nul\0in", 6), std::string("\xEF\x9D\xBF")}) {  // U+F77F
    EXPECT_EQ(BoxFromBytes(t), t);
    EXPECT_EQ(BytesFromBox(t), t);
  }
}

TEST(TextCodec, StrayBytesTravelAsCharactersAndComeBack) {
  struct Case {
    std::string bytes, box;
  };
  const Case cases[] = {
      {"\xff", "\xEF\x9F\xBF"},                  // never valid
      {"caf\xe9", "caf\xEF\x9F\xA9"},            // a Latin-1 file
      {"\xc3", "\xEF\x9F\x83"},                  // cut short at the end
      {"\xc3(", "\xEF\x9F\x83("},                // lead byte without its continuation
      {"\xc0\xaf", "\xEF\x9F\x80\xEF\x9E\xAF"},  // overlong
      {"\xed\xa0\x80", "\xEF\x9F\xAD\xEF\x9E\xA0\xEF\x9E\x80"},                  // a surrogate
      {"\xf4\x90\x80\x80", "\xEF\x9F\xB4\xEF\x9E\x90\xEF\x9E\x80\xEF\x9E\x80"},  // past U+10FFFF
      // An escape character already in the file is itself escaped, so it comes back too.
      {"\xEF\x9F\xBF", "\xEF\x9F\xAF\xEF\x9E\x9F\xEF\x9E\xBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoxFromBytes(c.bytes), c.box);
    EXPECT_EQ(BytesFromBox(c.box), c.bytes);
  }
}

TEST(TextCodec, EveryByteStringSurvivesTheBox) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string mixed = all + "è\r\n" + all + "\xEF\x9E\x80\xEF\x9F";
  for (const std::string& s : {all, mixed}) {
    std::string box = BoxFromBytes(s);
    EXPECT_EQ(BytesFromBox(box), s);
  }
}

TEST(TextCodec, CountsCharactersNotBytes) {
  struct Case {
    std::string text;
    int64_t count;
  };
  const Case cases[] = {
      {"", 0},
      {"abcde\r\nfghij", 12},
      {"è", 1},
      {"€✓𝄞", 3},
      {"caf\xe9", 4},       // a stray byte is one character
      {"\xEF\x9F\xA9", 1},  // and so is its escape
      {std::string(40000, 'x') + "\r\n", 40002},
  };
  for (const Case& c : cases) EXPECT_EQ(CountCharacters(c.text), c.count) << c.text.size();
}

}  // namespace
}  // namespace scribola
