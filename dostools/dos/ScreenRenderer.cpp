#include "dostools/dos/ScreenRenderer.h"

#include <algorithm>
#include <cstdio>

namespace dos {

namespace {

// 0x00 to 0x1F, then 0x7F to 0xFF; 0x20 to 0x7E are plain ASCII.
constexpr std::string_view kLow[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                       "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                       "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
constexpr std::string_view kHigh[129] = {
    "⌂", "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê",     "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö",     "Ü", "¢", "£", "¥", "₧", "ƒ", "á",
    "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬",     "½", "¼", "¡", "«", "»", "░", "▒",
    "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗",     "╝", "╜", "╛", "┐", "└", "┴", "┬",
    "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠",     "═", "╬", "╧", "╨", "╤", "╥", "╙",
    "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌",     "▐", "▀", "α", "ß", "Γ", "π", "Σ",
    "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε",     "∩", "≡", "±", "≥", "≤", "⌠", "⌡",
    "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0"};

// Unchanged cells shorter than a cursor move are resent rather than skipped.
constexpr int kMaxGap = 4;

}  // namespace

std::string_view cp437_glyph(unsigned char c) {
  static const std::array<char, 95> ascii = [] {
    std::array<char, 95> a{};
    for (int i = 0; i < 95; ++i) a[i] = static_cast<char>(0x20 + i);
    return a;
  }();
  if (c < 0x20) return kLow[c];
  if (c < 0x7F) return std::string_view(&ascii[c - 0x20], 1);
  return kHigh[c - 0x7F];
}

std::string ScreenRenderer::clear() {
  shown_.fill(' ');
  known_ = true;
  column_ = 1;
  row_ = first_row_;
  return "\x1b[H\x1b[2J";
}

void ScreenRenderer::move_to(std::string& out, int column, int row) {
  if (column == column_ && row == row_) return;
  char seq[32];
  std::snprintf(seq, sizeof seq, "\x1b[%d;%dH", row - first_row_ + 1, column);
  out += seq;
  column_ = column;
  row_ = row;
}

std::string ScreenRenderer::frame(const TextConsole& screen) {
  constexpr int kColumns = TextConsole::kColumns;
  std::string cells;
  for (int row = first_row_; row <= TextConsole::kRows; ++row) {
    char* shown = &shown_[(row - 1) * kColumns];
    auto changed = [&](int column) {
      return !known_ || shown[column - 1] != screen.at(column, row);
    };
    int column = 1;
    while (column <= kColumns) {
      if (!changed(column)) {
        ++column;
        continue;
      }
      // Extend the run over short stretches of unchanged cells.
      int end = column;
      for (int next = column + 1; next <= kColumns && next - end <= kMaxGap; ++next)
        if (changed(next)) end = next;
      move_to(cells, column, row);
      for (int c = column; c <= end; ++c) {
        char value = screen.at(c, row);
        cells += cp437_glyph(static_cast<unsigned char>(value));
        shown[c - 1] = value;
      }
      column_ = end + 1;
      if (column_ > kColumns) column_ = row_ = 0;
      column = end + 1;
    }
  }
  known_ = true;
  std::string out;
  // Hide the cursor while cells are sent, so it does not flicker across the screen.
  if (!cells.empty()) out = "\x1b[?25l" + cells;
  // A cursor in a row out of sight waits at the top.
  move_to(out, screen.wherex(), std::max(screen.wherey(), first_row_));
  if (!cells.empty()) out += "\x1b[?25h";
  return out;
}

}  // namespace dos
