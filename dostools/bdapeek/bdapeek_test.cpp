#include "dostools/bdapeek/bdapeek.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "dostools/dos/testing/FakePort.h"
#include "dostools/dos/testing/VtScreen.h"

namespace bdapeek {
namespace {

using dos::testing::FakePort;
using std::chrono::system_clock;
using namespace std::chrono_literals;

constexpr char kLeftDown[] = "\x1b[<0;30;10M";

struct Fixture {
  FakePort port;
  system_clock::time_point now = system_clock::from_time_t(1800000000);
  // How far the clock moves at every look at it; zero keeps the timer still.
  std::chrono::microseconds step{0};
  dos::Machine machine{port, [this] { return now += step; }};
  Monitor monitor{machine};

  const dos::TextConsole& screen() const { return machine.console(); }
  std::string row(int r) const { return screen().row_text(r); }
};

std::string hex_row(const dos::Machine& machine, int k) {
  std::string text;
  for (int i = 0; i < 20; ++i) {
    char cell[8];
    std::snprintf(cell, sizeof cell, "%02X  ", machine.peek({0x40, uint16_t(k * 20 + i)}));
    text += cell;
  }
  return text;
}

TEST(Bdapeek, FirstPassDrawsTitleDumpAndHeading) {
  Fixture f;
  f.monitor.start();
  EXPECT_TRUE(f.monitor.pass());
  EXPECT_EQ(f.row(1), std::string("VALORI DELLA ROM-COMMUNICATION-AREA:") + std::string(44, ' '));
  EXPECT_EQ(f.row(2), std::string(80, ' '));
  EXPECT_EQ(f.row(3).substr(0, 40), "F8  03  F8  02  00  00  00  00  78  03  ");
  // Row 7 shows offsets 80 to 99, read while the cursor was at its start: 0x50 is column 1
  // and 0x51 is row 7, counted from 0.
  EXPECT_EQ(f.row(7).substr(0, 8), "00  06  ");
  for (int k = 0; k < kDumpRows; ++k) {
    if (k == 4) continue;  // the cursor fields, which moved since
    EXPECT_EQ(f.row(3 + k), hex_row(f.machine, k)) << "dump row " << k;
  }
  EXPECT_EQ(f.row(16), std::string(80, ' '));
  EXPECT_EQ(f.row(17).substr(0, 19), "Locazioni variate: ");
  // The snapshot saw the cursor on row 3, the comparison on row 18: the cursor row is listed.
  EXPECT_EQ(f.row(18).substr(0, 12), "0040:0051;  ");
  EXPECT_EQ(f.screen().wherex(), 12);
  EXPECT_EQ(f.screen().wherey(), 18);
  for (int r = 19; r <= 25; ++r) EXPECT_EQ(f.row(r), std::string(80, ' ')) << r;
}

TEST(Bdapeek, LastDumpRowShowsFourBytesPastTheArea) {
  Fixture f;
  f.monitor.start();
  f.monitor.pass();
  // Offsets 240 to 259; 0x100 to 0x103 are shown but never compared.
  EXPECT_EQ(f.row(15).substr(64), "00  00  00  00  ");
  EXPECT_EQ(f.monitor.temp.size(), 256u);
}

TEST(Bdapeek, ChangesWhileDrawingAreListedAndTheListIsNeverCleared) {
  Fixture f;
  f.monitor.start();
  // Every look at the clock moves it 60 ms on: the timer's low byte differs between the
  // snapshot and the comparison, the higher ones only now and then.
  f.step = 60ms;
  f.monitor.pass();
  std::string first = f.row(18);
  EXPECT_EQ(first.substr(0, 22), "0040:0051; 0040:006C; ") << first;
  EXPECT_EQ(first.find("0040:0070"), std::string::npos) << "no midnight passed";
  // A still clock: only the cursor column differs, one entry over the start of the old list.
  f.step = 0us;
  f.monitor.pass();
  EXPECT_EQ(f.row(18), "0040:0050; " + first.substr(11));
  EXPECT_EQ(f.screen().wherex(), 12);
  // The heading and dump are drawn again in the same places.
  EXPECT_EQ(f.row(17).substr(0, 18), "Locazioni variate:");
  EXPECT_EQ(f.row(1).substr(0, 6), "VALORI");
}

TEST(Bdapeek, ButtonHeldAtStartGivesExactlyOnePass) {
  Fixture f;
  f.port.input = {kLeftDown};
  f.monitor.run();
  EXPECT_EQ(f.port.waiting_reads, 1) << "one mouse poll, so one pass";
  EXPECT_EQ(f.row(17).substr(0, 18), "Locazioni variate:");
  EXPECT_EQ(f.row(18).substr(0, 11), "0040:0051; ");
}

TEST(Bdapeek, RunsUntilAPollFindsAButtonDown) {
  const std::pair<const char*, uint16_t> reports[] = {
      {"\x1b[<0;1;1M", 1}, {"\x1b[<2;1;1M", 2}, {"\x1b[<1;1;1M", 4}, {"\x1b[M !!", 1}};
  for (auto [report, status] : reports) {
    SCOPED_TRACE(report);
    Fixture f;
    // A wheel turn and a click released before the poll end nothing.
    f.port.input = {"", "\x1b[<64;5;5M", "\x1b[<0;5;5M\x1b[<0;5;5m", "", report};
    f.monitor.run();
    EXPECT_EQ(f.port.waiting_reads, 5);
    EXPECT_EQ(f.monitor.mpul, status);
  }
}

TEST(Bdapeek, MouseInputKeepsTheLastNonZeroStatus) {
  Fixture f;
  f.port.input = {"\x1b[<2;1;1M", "\x1b[<2;1;1m", "\x1b[<1;1;1M"};
  f.monitor.mouse_input();
  EXPECT_EQ(f.monitor.mpul, 2);
  f.monitor.mouse_input();
  EXPECT_EQ(f.monitor.mpul, 2) << "a poll with no button down leaves it";
  f.monitor.mouse_input();
  EXPECT_EQ(f.monitor.mpul, 4);
}

TEST(Bdapeek, KeysTypedWhileRunningAreDrainedAtTheEnd) {
  Fixture f;
  f.port.input = {"dir\r", "\x1b[A", std::string("x") + kLeftDown};
  f.monitor.run();
  EXPECT_EQ(f.port.waiting_reads, 3) << "keys do not end the monitor";
  EXPECT_FALSE(f.machine.bios_data().key_waiting());
  EXPECT_EQ(f.machine.input_status(), 0);
}

TEST(Bdapeek, TheTerminalEndsShowingTheLastPassWithTheCursorAfterTheList) {
  Fixture f;
  dos::testing::VtScreen vt(80, 25);
  f.port.input = {"", "", kLeftDown};
  f.monitor.run();
  vt.feed(f.port.written);
  EXPECT_EQ(vt.clears(), 1);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(vt.row_text(r), f.row(r)) << r;
  EXPECT_EQ(vt.cursor_row(), 18);
  EXPECT_EQ(vt.cursor_column(), 12);
}

}  // namespace
}  // namespace bdapeek
