/*
 * Feeds the renderer's bytes to a model terminal and requires it to show what the console holds,
 * cell by cell and with the same cursor. Since each frame builds on the ones before, a test must
 * pass to the model what the renderer sends, or the two drift apart. Fixed cases check how little
 * is sent; a long random run looks for states the fixed ones miss.
 */
#include "dostools/dos/ScreenRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "dostools/dos/testing/VtScreen.h"

namespace dos {
namespace {

// The terminal shows the console from `first_row` down, at its own top.
void expect_same_screen(const TextConsole& con, const testing::VtScreen& vt, int first_row = 1) {
  // ASSERT_EQ leaves just this helper, so a caller that loops has to check HasFatalFailure itself.
  for (int row = first_row; row <= TextConsole::kRows; ++row)
    for (int column = 1; column <= TextConsole::kColumns; ++column)
      ASSERT_EQ(vt.cell(column, row - first_row + 1),
                cp437_glyph(static_cast<unsigned char>(con.at(column, row))))
          << "cell " << column << "," << row;
  EXPECT_EQ(vt.cursor_column(), con.wherex());
  // With first_row 2, a cursor on hidden row 1 is expected on terminal row 1, and so is one on row
  // 2.
  EXPECT_EQ(vt.cursor_row(), std::max(con.wherey(), first_row) - first_row + 1);
  EXPECT_TRUE(vt.cursor_visible());
}

TEST(ScreenRenderer, FramesSendOnlyTheCellsThatChanged) {
  TextConsole con;
  ScreenRenderer renderer;
  testing::VtScreen vt(80, 25);
  vt.feed("junk left by the shell");
  vt.feed(renderer.clear());
  EXPECT_EQ(vt.row_text(1, 4), "    ");

  con.cputs("VALORI\r\n\r\n");
  vt.feed(renderer.frame(con));
  expect_same_screen(con, vt);

  // Nothing changed: nothing is sent.
  EXPECT_EQ(renderer.frame(con), "");

  // Only the cursor moved: just a cursor move.
  con.gotoxy(40, 10);
  // The exact match also shows that the cursor is not hidden and shown again when no cell is sent.
  // These bytes are not fed to vt, but the next frame opens with an absolute move and so does not
  // depend on them.
  EXPECT_EQ(renderer.frame(con), "\x1b[10;40H");

  // One changed cell in the middle costs a few bytes, not a row.
  con.gotoxy(30, 12);
  con.putch('Q');
  std::string out = renderer.frame(con);
  // The frame takes 21 bytes: 6 to hide the cursor, 8 to move, the 'Q', and 6 to show the cursor.
  // The cursor already stands after the 'Q', so no second move is sent.
  EXPECT_LT(out.size(), 40u) << out;
  vt.feed(out);
  expect_same_screen(con, vt);
}

TEST(ScreenRenderer, KeepsAnExactlySizedTerminalInStepThroughWrapsAndScrolls) {
  // The bottom-right cell is written last on an 80x25 terminal without scrolling it.
  TextConsole con;
  ScreenRenderer renderer;
  testing::VtScreen vt(80, 25);
  vt.feed(renderer.clear());
  con.gotoxy(1, 25);
  con.cputs(std::string(79, '-') + "!");
  vt.feed(renderer.frame(con));
  expect_same_screen(con, vt);
  con.gotoxy(75, 25);
  // Six of the 21 characters fit from column 75 on; the rest runs past the bottom row.
  con.cputs("wrapping past the end");
  vt.feed(renderer.frame(con));
  expect_same_screen(con, vt);
}

// Random writes, wraps and scrolls, each frame checked against the console.
void edit_at_random(int columns, int rows, int first_row) {
  // A fixed seed makes a failure repeatable. Plain remainders are used because the standard
  // library's distributions may differ between implementations.
  std::mt19937 random(2026);
  TextConsole con;
  ScreenRenderer renderer(first_row);
  testing::VtScreen vt(columns, rows);
  vt.feed(renderer.clear());
  for (int frame = 0; frame < 300; ++frame) {
    // Zero edits is a wanted case: such a frame must leave the terminal as it was.
    int edits = static_cast<int>(random() % 6);
    for (int e = 0; e < edits; ++e) {
      con.gotoxy(static_cast<int>(random() % 80) + 1, static_cast<int>(random() % 25) + 1);
      // Up to 119 characters, more than a row, so that many writes wrap.
      int length = static_cast<int>(random() % 120);
      for (int i = 0; i < length; ++i) {
        int pick = static_cast<int>(random() % 40);
        // About one in forty is a line feed and one in forty a carriage return; the rest can be
        // any byte, control codes included.
        con.putch(pick == 0 ? '\n' : pick == 1 ? '\r' : static_cast<char>(random() % 256));
      }
    }
    vt.feed(renderer.frame(con));
    SCOPED_TRACE(frame);
    if (columns > 80) {
      for (int row = 1; row <= rows; ++row)
        ASSERT_EQ(vt.cell(81, row), " ") << "drawn past column 80 on row " << row;
    }
    expect_same_screen(con, vt, first_row);
    // Stops at the first bad frame, since the later ones would mostly repeat its failure.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(ScreenRenderer, StaysInStepOverManyRandomEdits) {
  // The first row follows the rule of Machine::set_terminal_rows: 25 - 24 + 1 = 2 for 24 rows, and
  // 1 from 25 rows up.
  const struct {
    int columns, rows, first_row;
  } terminals[] = {
      {100, 30, 1},  // a larger terminal: we draw in its top-left corner
      {80, 25, 1},
      {80, 24, 2},  // one row short: the top row is out of sight
  };
  for (const auto& t : terminals) {
    SCOPED_TRACE(std::to_string(t.columns) + "x" + std::to_string(t.rows));
    edit_at_random(t.columns, t.rows, t.first_row);
    if (HasFatalFailure()) return;
  }
}

TEST(ScreenRenderer, OneRowShortLeavesTheTopRowOut) {
  TextConsole con;
  ScreenRenderer renderer(2);
  testing::VtScreen vt(80, 24);
  vt.feed(renderer.clear());
  con.cputs("TITLE\r\n\r\nthird row");
  con.gotoxy(1, 25);
  // 79 characters, which leaves the last column blank and so avoids a wrap.
  con.cputs(std::string(78, '-') + "!");
  vt.feed(renderer.frame(con));
  EXPECT_EQ(vt.row_text(1, 5), "     ");
  // Console row 3 appears on terminal row 2.
  EXPECT_EQ(vt.row_text(2, 9), "third row");
  EXPECT_EQ(vt.row_text(24), std::string(78, '-') + "! ");
  // Row 1 is out of sight, so the cursor waits on the top terminal row but keeps its column.
  con.gotoxy(3, 1);
  vt.feed(renderer.frame(con));
  EXPECT_EQ(vt.cursor_row(), 1);
  EXPECT_EQ(vt.cursor_column(), 3);
}

TEST(ScreenRenderer, OemGlyphsAreSentAsUtf8) {
  EXPECT_EQ(cp437_glyph('A'), "A");
  EXPECT_EQ(cp437_glyph(' '), " ");
  EXPECT_EQ(cp437_glyph(0), " ");
  EXPECT_EQ(cp437_glyph(0x01), "☺");
  EXPECT_EQ(cp437_glyph(0x7F), "⌂");
  EXPECT_EQ(cp437_glyph(0x80), "Ç");
  EXPECT_EQ(cp437_glyph(0xB0), "░");
  EXPECT_EQ(cp437_glyph(0xDB), "█");
  EXPECT_EQ(cp437_glyph(0xE1), "ß");
  EXPECT_EQ(cp437_glyph(0xFE), "■");
  // An empty glyph would send nothing for its cell and shift the rest of the run one column to the
  // left.
  for (int c = 0; c < 256; ++c)
    EXPECT_FALSE(cp437_glyph(static_cast<unsigned char>(c)).empty()) << c;
}

}  // namespace
}  // namespace dos
