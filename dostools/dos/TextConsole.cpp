/*
 * Keeps the text screen by sending all output through putch(), which stores the glyph, advances
 * the cursor, wraps and scrolls. cputs() and cprintf() only supply it with characters. Each method
 * leaves the cursor on the screen, and putch() relies on that when it indexes the cells.
 */
#include "dostools/dos/TextConsole.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace dos {

std::string format_far_pointer(FarPtr p) {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", p.seg, p.off);
  return text;
}

void TextConsole::clear() {
  cells_.fill(' ');
  column_ = 1;
  row_ = 1;
}

void TextConsole::gotoxy(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  column_ = column;
  row_ = row;
}

void TextConsole::scroll_up() {
  // The ranges overlap, which std::copy allows because the destination starts before the source.
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), ' ');
}

void TextConsole::putch(char c) {
  if (c == '\r') {
    column_ = 1;
    return;
  }
  if (c != '\n') {
    cells_[index(column_, row_)] = c;
    // The wrap happens as soon as column 80 is filled, not when the next character comes.
    if (++column_ <= kColumns) return;
    column_ = 1;
  }
  if (++row_ > kRows) {
    scroll_up();
    row_ = kRows;
  }
}

void TextConsole::cputs(std::string_view text) {
  for (char c : text) putch(c);
}

void TextConsole::cprintf(const char* format, ...) {
  // Most texts fit the small buffer: format once, and again only for a longer one.
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_copy(again, args);
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length > 0 && static_cast<size_t>(length) < sizeof small) {
    cputs(std::string_view(small, static_cast<size_t>(length)));
  } else if (length > 0) {
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    cputs(std::string_view(text.data(), static_cast<size_t>(length)));
  }
  va_end(again);
}

std::string TextConsole::row_text(int row) const {
  return std::string(cells_.begin() + index(1, row), cells_.begin() + index(1, row) + kColumns);
}

}  // namespace dos
