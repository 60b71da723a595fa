/*
 * Checks both mappings on literal strings, including empty text, mixed breaks and an embedded
 * null.
 */
#include "toolkit/TextMapping.h"

#include <gtest/gtest.h>

namespace tk {
namespace {

TEST(TextMapping, EveryKindOfBreakIsOneDisplayedBreak) {
  // The explicit length 3 keeps "x\0y" whole; a view made from the bare literal would stop at the
  // null.
  struct Case {
    std::string_view text, display;
  } cases[] = {
      {"", ""},
      {"a\r\nb", "a\nb"},
      {"a\nb", "a\nb"},
      {"a\rb", "a\nb"},
      {"a\r\r\nb\n\r", "a\n\nb\n\n"},
      {std::string_view("x\0y", 3), std::string_view("x\0y", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToDisplay(c.text), c.display) << c.text;
}

TEST(TextMapping, TypedBreaksReadBackAsCrLf) {
  EXPECT_EQ(TypedToText("a\nb\n"), "a\r\nb\r\n");
  EXPECT_EQ(TypedToText("\n\n"), "\r\n\r\n");
  EXPECT_EQ(TypedToText("plain"), "plain");
}

}  // namespace
}  // namespace tk
