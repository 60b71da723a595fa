/*
 * Drives the console through its public calls and checks the cursor and cells afterwards. The
 * expected positions follow from one rule: filling column 80 moves the cursor to the next row at
 * once, and doing so on row 25 scrolls. Several tests therefore choose text lengths that end on or
 * just past a row's edge.
 */
#include "dostools/dos/TextConsole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dos {
namespace {

struct CellCheck {
  int column;
  int row;
  char value;
};

struct WriteCase {
  const char* name;
  int column, row;  // cursor before writing
  std::string text;
  int want_column, want_row;
  std::vector<CellCheck> cells;
};

// Rows 1 and 2 are marked before each case, so a scroll shows as row 2's mark on row 1.
TEST(TextConsole, WritesWrapsAndScrollsAsTheDosConsole) {
  // Filling column 80 of row 25 wraps and scrolls straight away, so the 'A' written there is
  // expected on row 24, with the cursor at column 1 of a blank row 25.
  const std::vector<WriteCase> cases = {
      {"plain text advances", 5, 4, "AB", 7, 4, {{5, 4, 'A'}, {6, 4, 'B'}, {1, 1, '1'}}},
      {"wraps after column 80", 79, 4, "XYZ", 2, 5, {{79, 4, 'X'}, {80, 4, 'Y'}, {1, 5, 'Z'}}},
      {"a full row leaves the cursor on the next",
       1,
       4,
       std::string(80, '#'),
       1,
       5,
       {{80, 4, '#'}, {1, 5, ' '}}},
      {"CR goes to column 1 only", 10, 5, "\r", 1, 5, {{10, 5, ' '}}},
      {"LF goes down and keeps the column", 10, 5, "\n", 10, 6, {{10, 5, ' '}}},
      {"CR LF starts the next row", 10, 5, "\r\n", 1, 6, {}},
      {"LF on the bottom row scrolls", 10, 25, "\n", 10, 25, {{1, 1, '2'}}},
      {"the bottom-right corner alone does not scroll",
       80,
       25,
       "A",
       1,
       25,
       {{80, 24, 'A'}, {1, 1, '2'}, {1, 25, ' '}}},
      {"writing at the bottom-right corner is kept",
       79,
       25,
       "A",
       80,
       25,
       {{79, 25, 'A'}, {1, 1, '1'}}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextConsole con;
    con.cputs("1");
    con.gotoxy(1, 2);
    con.cputs("2");
    con.gotoxy(c.column, c.row);
    con.cputs(c.text);
    EXPECT_EQ(con.wherex(), c.want_column);
    EXPECT_EQ(con.wherey(), c.want_row);
    for (const CellCheck& cell : c.cells)
      EXPECT_EQ(con.at(cell.column, cell.row), cell.value) << cell.column << "," << cell.row;
  }
}

TEST(TextConsole, CursorPositioningIgnoresPlacesOffTheScreen) {
  TextConsole con;
  con.gotoxy(80, 25);
  EXPECT_EQ(con.wherex(), 80);
  EXPECT_EQ(con.wherey(), 25);
  // Each place is just past one edge, or past two. The cursor stays at 80,25 throughout, so a call
  // that moved it would show.
  for (auto [column, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, -3}}) {
    con.gotoxy(column, row);
    EXPECT_EQ(con.wherex(), 80);
    EXPECT_EQ(con.wherey(), 25);
  }
  // This fills the corner and scrolls, which leaves the 'x' on row 24. That is why row 24 is the
  // one checked after clear().
  con.cputs("x");
  con.clear();
  EXPECT_EQ(con.wherex(), 1);
  EXPECT_EQ(con.wherey(), 1);
  EXPECT_EQ(con.row_text(24), std::string(80, ' '));
}

TEST(TextConsole, TwentyHexValuesFillExactlyOneRow) {
  TextConsole con;
  con.gotoxy(1, 3);
  // Each value takes 4 cells, so 20 of them make 80. Entry 15 (FF) starts at offset 60, and the
  // last space wraps the cursor to row 4.
  for (int i = 0; i < 20; ++i) con.cprintf("%02X  ", i < 16 ? 0xF0 + i : i);
  std::string row = con.row_text(3);
  EXPECT_EQ(row.substr(0, 12), "F0  F1  F2  ");
  EXPECT_EQ(row.substr(60, 20), "FF  10  11  12  13  ");
  EXPECT_EQ(con.wherex(), 1);
  EXPECT_EQ(con.wherey(), 4);
  EXPECT_EQ(con.row_text(4), std::string(80, ' '));
}

TEST(TextConsole, FormattedTextOfAnyLengthIsWrittenWhole) {
  TextConsole con;
  std::string long_text(300, 'x');
  long_text += "end";
  // The result has 306 characters, more than cprintf's small buffer holds, so it is formatted a
  // second time. 306 is 3 * 80 + 66: row 4 gets the last 66, which are 60 of the x's and "end|42",
  // and the cursor stops at column 67.
  con.cprintf("%s|%d", long_text.c_str(), 42);
  EXPECT_EQ(con.row_text(4).substr(40, 26), std::string(20, 'x') + "end|42");
  EXPECT_EQ(con.wherex(), 67);
  EXPECT_EQ(con.wherey(), 4);
  // A formatted length of 0 writes nothing and must leave the cursor alone.
  con.cprintf("%s", "");
  EXPECT_EQ(con.wherex(), 67);
}

TEST(TextConsole, FarPointersAreFourHexDigitsEach) {
  EXPECT_EQ(format_far_pointer({0x0040, 0x006C}), "0040:006C");
  EXPECT_EQ(format_far_pointer({0xB800, 0x0FA0}), "B800:0FA0");
  EXPECT_EQ(format_far_pointer({0xFFFF, 0x0000}), "FFFF:0000");
}

// From row 18, 58 list entries of 11 characters fit; the 59th pushes the title off the screen.
TEST(TextConsole, FiftyNinthListEntryScrollsTheScreen) {
  TextConsole con;
  con.cputs("TITLE\r\n\r\n");
  con.gotoxy(1, 18);
  // 58 * 11 is 638, or 7 full rows and 78 cells, so the cursor ends at column 79 of row 25 with
  // two cells free.
  for (int i = 0; i < 58; ++i) con.cprintf("%s; ", format_far_pointer({0x40, uint16_t(i)}).c_str());
  EXPECT_EQ(con.wherex(), 79);
  EXPECT_EQ(con.wherey(), 25);
  EXPECT_EQ(con.row_text(1).substr(0, 5), "TITLE");
  // The first two characters fill those cells and scroll the screen. The entry is thus split: "00"
  // ends row 24 and the other nine characters start row 25.
  con.cprintf("%s; ", format_far_pointer({0x40, 0x3A}).c_str());
  EXPECT_EQ(con.row_text(1).substr(0, 5), "     ");
  EXPECT_EQ(con.row_text(24).substr(78), "00");
  EXPECT_EQ(con.row_text(25).substr(0, 10), "40:003A;  ");
  EXPECT_EQ(con.wherex(), 10);
  EXPECT_EQ(con.wherey(), 25);
  // The list started on row 18, now on row 17.
  EXPECT_EQ(con.row_text(17).substr(0, 11), "0040:0000; ");
}

}  // namespace
}  // namespace dos
