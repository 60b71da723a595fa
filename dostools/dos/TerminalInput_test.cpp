/*
 * Checks the decoder by feeding it byte strings and comparing the events, turned into short
 * strings by the two describe() overloads, with lists of expected strings. The table test gives
 * each case its own TerminalInput and afterwards asks timeout() to confirm that no bytes are left
 * over. The later tests make several calls on one object, because what they examine is the input
 * held from one call to the next.
 */
#include "dostools/dos/TerminalInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dos {
namespace {

// Events written compactly: "K1E61" key word, "P0@10,5" press of driver button 0 at cell
// 10,5, "R2@1,1" release, "R*@1,1" release of all buttons.
std::string describe(const InputEvent& e) {
  char text[32];
  if (e.kind == InputEvent::Kind::Key) {
    std::snprintf(text, sizeof text, "K%04X", e.key);
  } else if (e.button == kAllButtons) {
    // pressed is not looked at here, so an all-buttons event prints as a release whatever that
    // flag holds.
    std::snprintf(text, sizeof text, "R*@%d,%d", e.column, e.row);
  } else {
    std::snprintf(text, sizeof text, "%c%d@%d,%d", e.pressed ? 'P' : 'R', e.button, e.column,
                  e.row);
  }
  return text;
}

std::vector<std::string> describe(const std::vector<InputEvent>& events) {
  std::vector<std::string> out;
  for (const InputEvent& e : events) out.push_back(describe(e));
  return out;
}

TEST(TerminalInput, DecodesKeysAndMouseReports) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> want;
  };
  // The two mouse forms number buttons differently from the driver: SGR button 2 is the right one,
  // which must come out as driver button 1. The older form adds 32 to each value, so the bytes 22
  // 30 28 (hex) mean button 2 at column 16, row 8, giving "P1@16,8".
  const std::vector<Case> cases = {
      {"letters and digits", "aZ1", {"K1E61", "K2C5A", "K0231"}},
      {"punctuation", " ;~", {"K3920", "K273B", "K297E"}},
      {"enter, tab, backspace", "\r\t\x7f", {"K1C0D", "K0F09", "K0E08"}},
      {"control letters", "\x01\x03\x1a", {"K1E01", "K2E03", "K2C1A"}},
      {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {"K4800", "K5000", "K4D00", "K4B00"}},
      {"application cursor keys", "\x1bOA", {"K4800"}},
      {"keys with modifiers", "\x1b[1;5C", {"K4D00"}},
      {"home, end, page keys", "\x1b[H\x1b[F\x1b[5~\x1b[6~", {"K4700", "K4F00", "K4900", "K5100"}},
      {"function keys", "\x1bOP\x1b[15~\x1b[24~", {"K3B00", "K3F00", "K8600"}},
      {"unknown sequence", "\x1b[99~x", {"K2D78"}},
      {"escape then a key", "\x1bx", {"K011B", "K2D78"}},
      {"beyond ASCII", "\xc3\xa8", {"K00C3", "K00A8"}},
      {"SGR left press", "\x1b[<0;10;5M", {"P0@10,5"}},
      {"SGR middle and right", "\x1b[<1;3;4M\x1b[<2;80;25M", {"P2@3,4", "P1@80,25"}},
      {"SGR release", "\x1b[<0;7;8m", {"R0@7,8"}},
      {"SGR with modifier keys held", "\x1b[<16;1;1M", {"P0@1,1"}},
      {"SGR wheel and motion are no buttons", "\x1b[<64;1;1M\x1b[<65;1;1M\x1b[<32;1;1M", {}},
      {"SGR with a missing field", "\x1b[<0;1Mq", {"K1071"}},
      {"X10 press and release", "\x1b[M !!\x1b[M#\x22\x23", {"P0@1,1", "R*@2,3"}},
      {"X10 right press", "\x1b[M\x22\x30\x28", {"P1@16,8"}},
      {"keys around a report", "a\x1b[<0;1;1Mb", {"K1E61", "P0@1,1", "K3062"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalInput input;
    EXPECT_EQ(describe(input.feed(c.bytes)), c.want);
    EXPECT_TRUE(input.timeout().empty()) << "left pending";
  }
}

TEST(TerminalInput, SequencesSplitAcrossReadsWaitForTheirEnd) {
  const std::string report = "\x1b[<0;12;7M";
  // The cut runs from 1 to size - 1, so neither part is empty. At cut 1 the first read is a bare
  // Escape, which has to wait instead of becoming a key.
  for (size_t cut = 1; cut < report.size(); ++cut) {
    SCOPED_TRACE(cut);
    TerminalInput input;
    EXPECT_TRUE(input.feed(report.substr(0, cut)).empty());
    EXPECT_EQ(describe(input.feed(report.substr(cut))), std::vector<std::string>{"P0@12,7"});
  }
  TerminalInput x10;
  EXPECT_TRUE(x10.feed("\x1b[M ").empty());
  EXPECT_EQ(describe(x10.feed("!!")), std::vector<std::string>{"P0@1,1"});
}

TEST(TerminalInput, ALoneEscapeIsTheEscapeKeyOnceNothingFollows) {
  TerminalInput input;
  EXPECT_TRUE(input.feed("\x1b").empty());
  EXPECT_EQ(describe(input.timeout()), std::vector<std::string>{"K011B"});
  EXPECT_TRUE(input.timeout().empty());
  // An unfinished sequence that times out is given back as separate keys, here Escape and then
  // '['.
  EXPECT_TRUE(input.feed("\x1b[").empty());
  EXPECT_EQ(describe(input.timeout()), (std::vector<std::string>{"K011B", "K1A5B"}));
}

TEST(TerminalInput, EndlessSequenceIsDroppedNotKept) {
  TerminalInput input;
  std::string noise = "\x1b[" + std::string(100, '1');
  // No final byte ever comes. If the digits were still held, the 'a' that follows could be taken
  // as the end of the sequence and its key would be lost.
  EXPECT_TRUE(input.feed(noise).empty());
  EXPECT_EQ(describe(input.feed("a")), std::vector<std::string>{"K1E61"});
}

}  // namespace
}  // namespace dos
