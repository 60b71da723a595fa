/*
 * Interprets a byte stream one byte at a time and keeps the screen it would produce. step() moves
 * between plain text, a just-seen Escape and a control sequence. Plain bytes go through ground()
 * to put() and line_feed(), while finished sequences go to csi(). The state, the parameters and a
 * partly received glyph are members, so a sequence or UTF-8 character may be split between feed()
 * calls.
 */
#pragma once

// A small terminal for tests: it interprets the control sequences our programs send (cursor
// moves, erase, private modes, autowrap) and keeps the screen as UTF-8 cells.

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dos::testing {

class VtScreen {
 public:
  VtScreen(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns * rows), " ") {}

  void feed(std::string_view bytes) {
    for (char ch : bytes) step(static_cast<unsigned char>(ch));
  }

  const std::string& cell(int column, int row) const { return cells_[index(column, row)]; }
  std::string row_text(int row, int columns = 0) const {
    std::string text;
    // A columns value of 0 stands for the full width.
    for (int c = 1; c <= (columns ? columns : columns_); ++c) text += cell(c, row);
    return text;
  }
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  bool cursor_visible() const { return cursor_shown_; }
  bool private_mode(int mode) const { return private_modes_.count(mode) != 0; }
  int bells() const { return bells_; }
  int clears() const { return clears_; }

 private:
  size_t index(int column, int row) const {
    return static_cast<size_t>((row - 1) * columns_ + (column - 1));
  }

  void step(unsigned char ch) {
    switch (state_) {
      case State::Ground:
        ground(ch);
        break;
      case State::Escape:
        if (ch == '[') {
          state_ = State::Csi;
          params_.clear();
        } else {
          // Only '[' opens a sequence here. Another byte after Escape is dropped along with it.
          state_ = State::Ground;
        }
        break;
      case State::Csi:
        // Bytes from 0x40 to 0x7E end a sequence, and others are collected as parameters: in "ESC
        // [ 5;10H" params_ is "5;10" when 'H' arrives.
        if (ch >= 0x40 && ch <= 0x7E) {
          csi(static_cast<char>(ch));
          state_ = State::Ground;
        } else {
          params_ += static_cast<char>(ch);
        }
        break;
    }
  }

  void ground(unsigned char ch) {
    if (ch == 0x1B) {
      state_ = State::Escape;
      return;
    }
    if (ch == '\a') {
      ++bells_;
      return;
    }
    if (ch == '\r') {
      column_ = 1;
      wrap_pending_ = false;
      return;
    }
    if (ch == '\n') {
      line_feed();
      return;
    }
    if (ch >= 0x80 && ch < 0xC0) {  // UTF-8 continuation
      if (!glyph_.empty()) {
        glyph_ += static_cast<char>(ch);
        if (--continuation_ == 0) put(glyph_);
      }
      return;
    }
    if (ch >= 0xC0) {
      glyph_ = std::string(1, static_cast<char>(ch));
      // The lead byte tells how many bytes follow. For C3 A8 it is 1, so A8 completes the glyph
      // and it is put on the screen.
      continuation_ = ch >= 0xF0 ? 3 : ch >= 0xE0 ? 2 : 1;
      return;
    }
    if (ch >= 0x20) put(std::string(1, static_cast<char>(ch)));
  }

  // The glyph is taken by value because callers may pass glyph_ itself, which is cleared first.
  void put(std::string glyph) {
    glyph_.clear();
    if (wrap_pending_) {
      column_ = 1;
      line_feed();
    }
    cells_[index(column_, row_)] = glyph;
    if (column_ == columns_) {
      // The cursor stays on the last column, and the wrap waits for the next glyph. Thus the
      // bottom-right cell can be filled without scrolling, and a CR, LF or control sequence
      // cancels the wrap.
      wrap_pending_ = true;
    } else {
      ++column_;
    }
  }

  void line_feed() {
    wrap_pending_ = false;
    if (row_ < rows_) {
      ++row_;
      return;
    }
    // Removing the top row and adding a blank one keeps the cell count constant, as index() needs.
    // The cursor stays on the bottom row.
    cells_.erase(cells_.begin(), cells_.begin() + columns_);
    cells_.insert(cells_.end(), static_cast<size_t>(columns_), " ");
  }

  std::vector<int> numbers(std::string_view text) const {
    // Starting with one 0 means the result is never empty, so csi() can read n[0] even without
    // parameters. An empty field also gives 0: "1;;3" becomes 1, 0, 3.
    std::vector<int> values{0};
    for (char c : text) {
      if (c == ';') {
        values.push_back(0);
      } else if (c >= '0' && c <= '9') {
        values.back() = values.back() * 10 + (c - '0');
      }
    }
    return values;
  }

  void csi(char final) {
    wrap_pending_ = false;
    if (!params_.empty() && params_[0] == '?') {
      for (int mode : numbers(std::string_view(params_).substr(1))) {
        if (final == 'h') private_modes_.insert(mode);
        if (final == 'l') private_modes_.erase(mode);
        if (mode == 25) cursor_shown_ = final == 'h';
      }
      return;
    }
    std::vector<int> n = numbers(params_);
    switch (final) {
      case 'H':
      case 'f':
        // A missing or zero value means 1, so a bare "ESC [ H" goes home. Values beyond the screen
        // are held at its edge.
        row_ = std::clamp(n.size() > 0 && n[0] ? n[0] : 1, 1, rows_);
        column_ = std::clamp(n.size() > 1 && n[1] ? n[1] : 1, 1, columns_);
        break;
      case 'J':
        // Only the whole-screen erase is carried out, and it leaves the cursor where it is.
        if (n[0] == 2) {
          cells_.assign(cells_.size(), " ");
          ++clears_;
        }
        break;
      default:
        unknown_ += final;
        break;
    }
  }

  enum class State { Ground, Escape, Csi };
  int columns_;
  int rows_;
  std::vector<std::string> cells_;
  int column_ = 1;
  int row_ = 1;
  bool wrap_pending_ = false;
  State state_ = State::Ground;
  std::string params_;
  std::string glyph_;
  int continuation_ = 0;
  std::set<int> private_modes_;
  // True from the start although private_modes_ is empty, so private_mode(25) is false until a
  // sequence sets it.
  bool cursor_shown_ = true;
  int bells_ = 0;
  int clears_ = 0;
  std::string unknown_;
};

}  // namespace dos::testing
