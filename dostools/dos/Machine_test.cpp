/*
 * Runs a whole Machine on a fake port: tests script the terminal's input, make DOS, BIOS and mouse
 * calls, then check the answers and the bytes written. Each string in port.input answers one read,
 * and an empty one stands for a wait in which nothing came. Where the look of the screen matters,
 * the written bytes are fed to a VtScreen and compared as text.
 */
#include "dostools/dos/Machine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dostools/dos/testing/FakePort.h"
#include "dostools/dos/testing/VtScreen.h"

namespace dos {
namespace {

using std::chrono::system_clock;
using testing::FakePort;

// The machine keeps a reference to port, so port is declared first and outlives it. The clock
// reads now through this, so a Fixture must stay where it was built.
struct Fixture {
  FakePort port;
  system_clock::time_point now = system_clock::from_time_t(1800000000);
  Machine machine{port, [this] { return now; }};

  // Words are stored low byte first: 0x61 at 0x1E and 0x1E at 0x1F read as 0x1E61.
  uint16_t bda_word(uint16_t offset) const {
    return machine.peek({0x40, offset}) | machine.peek({0x40, uint16_t(offset + 1)}) << 8;
  }
};

TEST(Machine, KeysTypedEnterTheBufferAndDosReadsThemBack) {
  Fixture f;
  f.port.input = {"ab"};
  EXPECT_EQ(f.machine.input_status(), 0xFF);
  // The key ring starts at 0x1E and each key takes two bytes, so after two keys the tail is 0x1E +
  // 4 = 0x22.
  EXPECT_EQ(f.bda_word(0x1C), 0x22);
  // Scan code 0x1E in the high byte, 'a' (0x61) in the low one.
  EXPECT_EQ(f.bda_word(0x1E), 0x1E61);
  EXPECT_EQ(f.machine.read_char(), 'a');
  EXPECT_EQ(f.machine.input_status(), 0xFF);
  EXPECT_EQ(f.machine.read_char(), 'b');
  EXPECT_EQ(f.machine.input_status(), 0);
  // Head equal to tail means an empty ring.
  EXPECT_EQ(f.bda_word(0x1A), f.bda_word(0x1C));
}

TEST(Machine, ExtendedKeysReadAsZeroThenTheScanCode) {
  Fixture f;
  f.port.input = {"\x1b[A"};
  EXPECT_EQ(f.machine.input_status(), 0xFF);
  EXPECT_EQ(f.machine.read_char(), 0);
  // The key has left the ring by now; the status comes from the scan code still owed to the
  // caller.
  EXPECT_EQ(f.machine.input_status(), 0xFF);
  EXPECT_EQ(f.machine.read_char(), 0x48);
  EXPECT_EQ(f.machine.input_status(), 0);
}

TEST(Machine, ReadCharWaitsForAKey) {
  Fixture f;
  // The first key takes four reads: two empty, the escape byte, which is held back, and an empty
  // one that settles it. The 'z' takes the fifth.
  f.port.input = {"", "", "\x1b", "", "z"};
  EXPECT_EQ(f.machine.read_char(), 0x1B) << "a lone escape, once nothing follows it";
  EXPECT_EQ(f.machine.read_char(), 'z');
  EXPECT_EQ(f.port.waiting_reads, 5);
}

TEST(Machine, AFullKeyboardBufferLosesKeysAndBeeps) {
  Fixture f;
  // Twenty keys for a ring that holds fifteen: 'p' to 't' are lost, and the five losses from one
  // read share a single beep.
  f.port.input = {"abcdefghijklmnopqrst"};
  EXPECT_EQ(f.machine.input_status(), 0xFF);
  EXPECT_EQ(std::count(f.port.written.begin(), f.port.written.end(), '\a'), 1);
  std::string read;
  while (f.machine.input_status()) read += static_cast<char>(f.machine.read_char());
  EXPECT_EQ(read, "abcdefghijklmno");
}

TEST(Machine, MousePollReportsTheButtonsDownAtThatMoment) {
  Fixture f;
  f.port.input = {
      "",                            // nothing yet
      "\x1b[<0;41;13M",              // left down at cell 41,13
      "",                            // still held
      "\x1b[<2;1;1M",                // right down too
      "\x1b[<0;41;13m\x1b[<2;1;1m",  // both up
      "\x1b[<1;2;2M\x1b[<1;2;2m",    // a middle click between two polls
      "\x1b[M\x21!!",                // old-style middle press
      "\x1b[M#!!",                   // old-style release
  };
  // One status per chunk above: left is 1, right 2, middle 4. Terminals number middle as 1 and
  // right as 2, the driver the other way round. The click that starts and ends within one chunk
  // leaves 0, and the old-style release, which names no button, clears them all.
  const uint16_t want[] = {0, 1, 1, 3, 0, 0, 4, 0};
  for (size_t poll = 0; poll < std::size(want); ++poll)
    EXPECT_EQ(f.machine.mouse_press_info(0).status, want[poll]) << "poll " << poll;
  EXPECT_EQ(f.port.waiting_reads, 8) << "each poll waits a little for input";
}

TEST(Machine, MousePressInfoCountsPressesAndKeepsWhere) {
  Fixture f;
  // Two presses with a release between. The position is that of the last one, cell 11,3, so x is
  // (11-1)*8 = 80 and y is (3-1)*8 = 16.
  f.port.input = {"\x1b[<0;41;13M\x1b[<0;41;13m\x1b[<0;11;3M"};
  MousePressInfo left = f.machine.mouse_press_info(0);
  EXPECT_EQ(left.status, 1);
  EXPECT_EQ(left.count, 2);
  EXPECT_EQ(left.x, 80);
  EXPECT_EQ(left.y, 16);
  EXPECT_EQ(f.machine.mouse_press_info(0).count, 0) << "the count restarts after each call";
  EXPECT_EQ(f.machine.mouse_press_info(1).count, 0);
}

TEST(Machine, VideoModeClearsTheScreenAndWaitsDrawTheChanges) {
  Fixture f;
  testing::VtScreen vt(80, 25);
  vt.feed("old shell output");
  f.machine.console().cputs("stale");
  f.machine.set_video_mode(7);  // no such mode here: nothing happens
  EXPECT_EQ(f.machine.console().at(1, 1), 's');
  f.machine.set_video_mode(3);
  vt.feed(f.port.written);
  EXPECT_EQ(vt.row_text(1, 16), std::string(16, ' '));
  EXPECT_EQ(f.machine.console().at(1, 1), ' ');
  f.machine.console().gotoxy(5, 2);
  f.machine.console().cputs("hello");
  // The terminal model has already taken these bytes; dropping them keeps the next feed to the new
  // frame.
  f.port.written.clear();
  // Called for its side effect: a poll draws the screen before it waits for input.
  f.machine.mouse_press_info(0);
  vt.feed(f.port.written);
  EXPECT_EQ(vt.row_text(2, 10), "    hello ");
  EXPECT_EQ(vt.cursor_column(), 10);
  f.port.written.clear();
  f.machine.mouse_press_info(0);
  EXPECT_EQ(f.port.written, "") << "an unchanged screen sends nothing";
}

TEST(Machine, ATerminalThatLostItsScreenGetsAllOfItAgain) {
  Fixture f;
  f.machine.set_video_mode(3);
  f.machine.console().gotoxy(3, 4);
  f.machine.console().cputs("kept");
  f.machine.mouse_press_info(0);

  // Someone else wrote on the terminal meanwhile (a shell while the program was stopped).
  testing::VtScreen vt(80, 25);
  vt.feed("$ jobs\r\n[1]+ Stopped\r\n$ fg\r\n");
  // Makes the next flush clear the terminal first, so the renderer starts from blanks and sends
  // "kept" again.
  f.port.lost = true;
  f.port.written.clear();
  f.machine.mouse_press_info(0);
  vt.feed(f.port.written);
  EXPECT_EQ(vt.row_text(1), std::string(80, ' '));
  EXPECT_EQ(vt.row_text(4, 8), "  kept  ");
  EXPECT_EQ(vt.cursor_column(), 7);
  EXPECT_EQ(vt.cursor_row(), 4);

  f.port.written.clear();
  f.machine.mouse_press_info(0);
  EXPECT_EQ(f.port.written, "") << "only once";
}

TEST(Machine, MemoryIsTheBiosDataAreaWhateverTheFarPointer) {
  Fixture f;
  EXPECT_EQ(f.machine.peek({0x0040, 0x0049}), 3);
  EXPECT_EQ(f.machine.peek({0x0000, 0x0449}), 3) << "same linear address";
  // 0x41*16 + 0x39 is 0x449 once more.
  EXPECT_EQ(f.machine.peek({0x0041, 0x0039}), 3);
  EXPECT_EQ(f.machine.peek({0x0040, 0x0103}), 0);
  EXPECT_EQ(f.machine.peek({0x0000, 0x03FF}), 0) << "below the area";
  EXPECT_EQ(f.machine.peek({0x0040, 0x0104}), 0) << "past the area";
  // Video memory is not emulated, so it reads as 0.
  EXPECT_EQ(f.machine.peek({0xB800, 0x0000}), 0);
}

}  // namespace
}  // namespace dos
