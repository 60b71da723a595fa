#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// A real-mode far address, segment:offset.
struct FarPtr {
  uint16_t seg = 0;
  uint16_t off = 0;
};

// "SSSS:OOOO", the far-pointer form of the DOS compilers' printf.
std::string format_far_pointer(FarPtr p);

// The 80x25 text screen in memory: character cells and a cursor, columns and rows counted from 1.
// Only CR and LF are control characters; every other byte is a glyph of the OEM code page.
class TextConsole {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  TextConsole() { clear(); }

  // Blank screen, cursor home (what setting a text mode does).
  void clear();
  // Positions outside the screen are ignored, as the console library does.
  void gotoxy(int column, int row);
  void putch(char c);
  void cputs(std::string_view text);
  void cprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  int wherex() const { return column_; }
  int wherey() const { return row_; }
  char at(int column, int row) const { return cells_[index(column, row)]; }
  std::string row_text(int row) const;

 private:
  static int index(int column, int row) { return (row - 1) * kColumns + (column - 1); }
  void scroll_up();

  std::array<char, kColumns * kRows> cells_{};
  int column_ = 1;
  int row_ = 1;
};

}  // namespace dos
