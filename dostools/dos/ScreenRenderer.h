#pragma once

#include <array>
#include <string>
#include <string_view>

#include "dostools/dos/TextConsole.h"

namespace dos {

// The UTF-8 form of a code page 437 glyph (blank for 0).
std::string_view cp437_glyph(unsigned char c);

// Draws a TextConsole on a terminal with standard control sequences, in its top-left 80x25
// corner. It remembers what the terminal shows, so each frame sends only the cells that changed.
// On a terminal with fewer rows the screen is shown from `first_row` down, at the terminal's top.
class ScreenRenderer {
 public:
  explicit ScreenRenderer(int first_row = 1) : first_row_(first_row) {}

  // Clears the whole terminal and homes its cursor.
  std::string clear();
  // The bytes that turn the last frame into `screen`, terminal cursor left at the console's.
  std::string frame(const TextConsole& screen);

 private:
  static constexpr int kCells = TextConsole::kColumns * TextConsole::kRows;
  void move_to(std::string& out, int column, int row);

  int first_row_;
  std::array<char, kCells> shown_{};
  bool known_ = false;
  // Where the terminal's cursor is; 0 when unknown (after the last column it may wrap or not).
  int column_ = 0;
  int row_ = 0;
};

}  // namespace dos
