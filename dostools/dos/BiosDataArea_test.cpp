/*
 * Checks the simulated BIOS data area byte by byte through read, the view a DOS program gets. A
 * clock moved by hand drives the timer and midnight flag, a real TextConsole drives the cursor
 * fields, and push_key and pop_key drive the keyboard ring. Each test builds its own Fixture, so
 * time, cursor and keys start afresh.
 */
#include "dostools/dos/BiosDataArea.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace dos {
namespace {

using std::chrono::system_clock;
using namespace std::chrono_literals;

// Local midnight starting 15 January 2026, far from any daylight-saving change.
system_clock::time_point local_midnight() {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 15;
  // With -1 mktime works out itself whether summer time applies; 0 would land an hour off where
  // January has it.
  tm.tm_isdst = -1;
  return system_clock::from_time_t(std::mktime(&tm));
}

// Member order matters: area's constructor calls the clock at once to note its start day, so now
// must already be set. The lambda holds this, so a copied Fixture would still read the first one's
// time.
struct Fixture {
  system_clock::time_point now = local_midnight();
  TextConsole console;
  BiosDataArea area{console, [this] { return now; }};

  uint32_t ticks() const {
    return area.read(0x6C) | area.read(0x6D) << 8 | area.read(0x6E) << 16 |
           static_cast<uint32_t>(area.read(0x6F)) << 24;
  }
  uint16_t word(uint16_t offset) const { return area.read(offset) | area.read(offset + 1) << 8; }
};

TEST(BiosDataArea, IsLaidOutAsAColourPcWith640KiB) {
  Fixture f;
  struct Field {
    uint16_t offset;
    uint16_t value;
    const char* what;
  };
  const std::vector<Field> words = {
      {0x00, 0x03F8, "COM1"},          {0x02, 0x02F8, "COM2"},
      {0x08, 0x0378, "LPT1"},          {0x10, 0x4423, "equipment"},
      {0x13, 640, "memory KiB"},       {0x1A, 0x001E, "keyboard head"},
      {0x1C, 0x001E, "keyboard tail"}, {0x4A, 80, "columns"},
      {0x4C, 0x1000, "page size"},     {0x4E, 0, "page offset"},
      {0x60, 0x0607, "cursor shape"},  {0x63, 0x03D4, "CRT port"},
      {0x80, 0x001E, "buffer start"},  {0x82, 0x003E, "buffer end"},
  };
  for (const Field& w : words) EXPECT_EQ(f.word(w.offset), w.value) << w.what;
  EXPECT_EQ(f.area.read(0x49), 3) << "video mode";
  EXPECT_EQ(f.area.read(0x62), 0) << "active page";
  EXPECT_EQ(f.area.read(0x84), 24) << "rows minus one";
  EXPECT_EQ(f.area.read(0x70), 0) << "midnight flag";
  // 0x100 to 0x103 lie inside the 260 bytes but are never set; 0x104 is the first offset past
  // them.
  for (uint16_t off : {0x100, 0x101, 0x102, 0x103, 0x104, 0x200, 0xFFFF})
    EXPECT_EQ(f.area.read(off), 0) << off;
}

TEST(BiosDataArea, TimerCountsAbout18Point2TicksASecondSinceMidnight) {
  Fixture f;
  EXPECT_EQ(f.ticks(), 0u);
  f.now += 1s;
  EXPECT_EQ(f.ticks(), 18u);
  f.now = local_midnight() + 10s;
  EXPECT_EQ(f.ticks(), 182u);
  f.now = local_midnight() + 1h;
  // 1573040 ticks / 24 = 65543.33, cut to 65543.
  EXPECT_EQ(f.ticks(), 65543u);  // 3600 s of a 0x1800B0-tick day
  // One tick every 54.9 ms: 55 ms always moves the low byte on, 54 ms sometimes does not.
  uint32_t before = f.ticks();
  f.now += 55ms;
  EXPECT_EQ(f.ticks(), before + 1);
  f.now = local_midnight() + 24h - 1us;
  EXPECT_EQ(f.ticks(), 0x1800AFu);
  EXPECT_EQ(f.area.read(0x70), 0);
}

TEST(BiosDataArea, TimerStartsAgainAtMidnightAndSetsTheFlag) {
  Fixture f;
  // The start day was noted when the Fixture was built, so a later calendar day raises the flag,
  // while 2 s * 18.2 = 36.4 gives 36 ticks.
  f.now = local_midnight() + 24h + 2s;
  EXPECT_EQ(f.ticks(), 36u);
  EXPECT_EQ(f.area.read(0x70), 1);
}

TEST(BiosDataArea, CursorFieldsFollowTheConsole) {
  Fixture f;
  EXPECT_EQ(f.word(0x50), 0x0000);
  f.console.gotoxy(12, 18);
  EXPECT_EQ(f.area.read(0x50), 11);
  EXPECT_EQ(f.area.read(0x51), 17);
  f.console.cputs("abc");
  EXPECT_EQ(f.area.read(0x50), 14);
  f.console.gotoxy(80, 25);
  // Column 79 is 0x4F in the low byte, row 24 is 0x18 in the high byte.
  EXPECT_EQ(f.word(0x50), 0x184F);
}

TEST(BiosDataArea, KeysEnterTheBufferAndLeaveItWhenRead) {
  Fixture f;
  EXPECT_FALSE(f.area.key_waiting());
  EXPECT_EQ(f.area.pop_key(), 0);
  ASSERT_TRUE(f.area.push_key(0x1E61));  // 'a'
  ASSERT_TRUE(f.area.push_key(0x3062));  // 'b'
  EXPECT_TRUE(f.area.key_waiting());
  EXPECT_EQ(f.word(0x1A), 0x1E);
  EXPECT_EQ(f.word(0x1C), 0x22);
  EXPECT_EQ(f.word(0x1E), 0x1E61);
  EXPECT_EQ(f.word(0x20), 0x3062);
  EXPECT_EQ(f.area.pop_key(), 0x1E61);
  EXPECT_EQ(f.word(0x1A), 0x20);
  EXPECT_EQ(f.area.pop_key(), 0x3062);
  EXPECT_FALSE(f.area.key_waiting());
  EXPECT_EQ(f.word(0x1A), 0x22);
  EXPECT_EQ(f.word(0x1E), 0x1E61) << "a read slot keeps its old key";
}

TEST(BiosDataArea, KeyboardBufferHoldsFifteenKeysAndWrapsAround) {
  Fixture f;
  for (uint16_t k = 1; k <= 15; ++k) ASSERT_TRUE(f.area.push_key(k)) << k;
  EXPECT_FALSE(f.area.push_key(16)) << "the sixteenth key is lost";
  EXPECT_EQ(f.word(0x1C), 0x3C);
  // Ten reads move the head from 0x1E to 0x32. Key 16 then takes the last slot, 0x3C, and key 17
  // the first, 0x1E; with five old keys left, ten new ones fill the ring again.
  for (uint16_t k = 1; k <= 10; ++k) EXPECT_EQ(f.area.pop_key(), k);
  for (uint16_t k = 16; k <= 25; ++k) ASSERT_TRUE(f.area.push_key(k)) << k;
  EXPECT_FALSE(f.area.push_key(26));
  EXPECT_EQ(f.word(0x1E), 17) << "the tail wrapped to the first slot";
  for (uint16_t k = 11; k <= 25; ++k) EXPECT_EQ(f.area.pop_key(), k);
  EXPECT_FALSE(f.area.key_waiting());
}

}  // namespace
}  // namespace dos
